/*
 * Holds the fixed table of numbered transition effects and answers lookups in it. A row links an
 * effect's number and display name to the family that runs it and the sub-index given to that
 * family. FindEffect goes from a number to its row by position alone, without a search, so the
 * order of the rows is part of the contract, and a compile-time check guards it. FamilyName turns
 * a row's family into a short lower-case word. The table is constant, so no set-up call has to
 * come first.
 */
#include "trans/Catalogue.h"

namespace glimmer {

namespace {

// Sub-indexes follow the row order and start again at 1 with a new family: effects 23 to 64 are
// Unfold 1 to 42, and effect 65 is LineDrop 1. The family code chooses the animation by them, so
// effect 73 is sub-index 3 in EllipseRegionForFrame, the sweep from the left edge. Changing one
// changes what plays under that name. A new effect needs a row here and a higher kEffectCount. The
// names are views of string literals, which live as long as the program.
constexpr std::array<EffectInfo, kEffectCount> kCatalogue{{
    {1, "Slide From Up Left", EffectFamily::Slide, 1},
    {2, "Slide From Up Right", EffectFamily::Slide, 2},
    {3, "Slide From Bottom Right", EffectFamily::Slide, 3},
    {4, "Slide From Bottom Left", EffectFamily::Slide, 4},
    {5, "Slide From Left", EffectFamily::Slide, 5},
    {6, "Slide From Right", EffectFamily::Slide, 6},
    {7, "Slide From Bottom", EffectFamily::Slide, 7},
    {8, "Slide From Up", EffectFamily::Slide, 8},
    {9, "Door Close", EffectFamily::Slide, 9},
    {10, "Door Open", EffectFamily::Slide, 10},
    {11, "Close From Corners", EffectFamily::Slide, 11},
    {12, "Iris Close", EffectFamily::Slide, 12},
    {13, "Sliding Jaws Vertical", EffectFamily::Slide, 13},
    {14, "Falling Columns", EffectFamily::Slide, 14},
    {15, "Sliding Jaws Horizontal", EffectFamily::Slide, 15},
    {16, "Sliding Columns", EffectFamily::Slide, 16},
    {17, "Vertical Two Part Slide", EffectFamily::Slide, 17},
    {18, "Horizontal Two Part Slide", EffectFamily::Slide, 18},
    {19, "Sliding Columns From Sides", EffectFamily::Slide, 19},
    {20, "Sliding Columns From Up & Bottom", EffectFamily::Slide, 20},
    {21, "Blinds Slide Right", EffectFamily::Slide, 21},
    {22, "Blinds Slide Left", EffectFamily::Slide, 22},
    {23, "Unfold From Left", EffectFamily::Unfold, 1},
    {24, "Unfold From Right", EffectFamily::Unfold, 2},
    {25, "Unfold From Up", EffectFamily::Unfold, 3},
    {26, "Unfold From Bottom", EffectFamily::Unfold, 4},
    {27, "Unfold From Up Left", EffectFamily::Unfold, 5},
    {28, "Unfold From Up Right", EffectFamily::Unfold, 6},
    {29, "Unfold From Bottom Right", EffectFamily::Unfold, 7},
    {30, "Unfold From Bottom Left", EffectFamily::Unfold, 8},
    {31, "Unfold From Both Sides", EffectFamily::Unfold, 9},
    {32, "Unfold From Middle To Sides", EffectFamily::Unfold, 10},
    {33, "Unfold From All Corners", EffectFamily::Unfold, 11},
    {34, "Unfolding Iris", EffectFamily::Unfold, 12},
    {35, "Unfolding Vertical Jaws", EffectFamily::Unfold, 13},
    {36, "Unfolding Falling Columns", EffectFamily::Unfold, 14},
    {37, "Unfolding Horizontal Jaws", EffectFamily::Unfold, 15},
    {38, "Unfolding Horizontal Columns", EffectFamily::Unfold, 16},
    {39, "Vertical Two Part Unfold", EffectFamily::Unfold, 17},
    {40, "Horizontal Two Part Unfold", EffectFamily::Unfold, 18},
    {41, "Unfolding Columns Horizontally", EffectFamily::Unfold, 19},
    {42, "Unfolding Columns Vertically", EffectFamily::Unfold, 20},
    {43, "Vertical Lines From Sides", EffectFamily::Unfold, 21},
    {44, "Horizontal Lines From Up & Bottom", EffectFamily::Unfold, 22},
    {45, "Vertical Lines From Left & Back", EffectFamily::Unfold, 23},
    {46, "Horizontal Lines From Up & Back", EffectFamily::Unfold, 24},
    {47, "Horizontal Lines From Left", EffectFamily::Unfold, 25},
    {48, "Horizontal Lines From Right", EffectFamily::Unfold, 26},
    {49, "Horizontal Lines From Left & Back", EffectFamily::Unfold, 27},
    {50, "Horizontal Lines From Right & Back", EffectFamily::Unfold, 28},
    {51, "Horizontal Lines From Both Sides", EffectFamily::Unfold, 29},
    {52, "Vertical Lines From Up", EffectFamily::Unfold, 30},
    {53, "Vertical Lines From Bottom", EffectFamily::Unfold, 31},
    {54, "Vertical Lines From Up & Back", EffectFamily::Unfold, 32},
    {55, "Vertical Lines From Bottom & Back", EffectFamily::Unfold, 33},
    {56, "Vertical Lines From Up & Bottom", EffectFamily::Unfold, 34},
    {57, "Cross Lines From Bottom Left", EffectFamily::Unfold, 35},
    {58, "Cross Lines From Up Left", EffectFamily::Unfold, 36},
    {59, "Cross Lines From Bottom Right", EffectFamily::Unfold, 37},
    {60, "Cross Lines From Up Right", EffectFamily::Unfold, 38},
    {61, "Sweep From Left", EffectFamily::Unfold, 39},
    {62, "Sweep From Up", EffectFamily::Unfold, 40},
    {63, "Download From Left", EffectFamily::Unfold, 41},
    {64, "Download From Up", EffectFamily::Unfold, 42},
    {65, "Line Drop From Right", EffectFamily::LineDrop, 1},
    {66, "Line Drop From Left", EffectFamily::LineDrop, 2},
    {67, "Line Drop From Bottom", EffectFamily::LineDrop, 3},
    {68, "Line Drop From Up", EffectFamily::LineDrop, 4},
    {69, "Box Out", EffectFamily::BoxOut, 0},
    {70, "Box In", EffectFamily::BoxIn, 0},
    {71, "Ellipse Out", EffectFamily::Ellipse, 1},
    {72, "Ellipse In", EffectFamily::Ellipse, 2},
    {73, "Ellipse From Left", EffectFamily::Ellipse, 3},
    {74, "Ellipse From Right", EffectFamily::Ellipse, 4},
    {75, "Ellipse From Up", EffectFamily::Ellipse, 5},
    {76, "Ellipse From Bottom", EffectFamily::Ellipse, 6},
    {77, "Diagonal Unfold From Up Left", EffectFamily::Shape, 1},
    {78, "Diagonal Unfold From Up Right", EffectFamily::Shape, 2},
    {79, "Diagonal Unfold From Bottom Right", EffectFamily::Shape, 3},
    {80, "Diagonal Unfold From Bottom Left", EffectFamily::Shape, 4},
    {81, "Propeller Clockwise", EffectFamily::Shape, 5},
    {82, "Propeller Counter-Clockwise", EffectFamily::Shape, 6},
    {83, "Clock", EffectFamily::Shape, 7},
    {84, "Clock Counter-Clockwise", EffectFamily::Shape, 8},
    {85, "Chaos Star", EffectFamily::Shape, 9},
    {86, "Window Washer", EffectFamily::Shape, 10},
    {87, "Triangles", EffectFamily::Shape, 11},
    {88, "Quarter Clock To Bottom Right", EffectFamily::Shape, 12},
    {89, "Quarter Clock To Up Left", EffectFamily::Shape, 13},
    {90, "Quarter Clock To Up Left", EffectFamily::Shape, 14},
    {91, "Quarter Clock To Bottom Left", EffectFamily::Shape, 15},
    {92, "Diamond In", EffectFamily::Shape, 16},
    {93, "Diamond Out", EffectFamily::Shape, 17},
    {94, "Diagonal Unfold From Corners 1", EffectFamily::Shape, 18},
    {95, "Diagonal Unfold From Corners 2", EffectFamily::Shape, 19},
    {96, "Random Horizontal Lines", EffectFamily::RandomWipe, 1},
    {97, "Random Vertical Lines", EffectFamily::RandomWipe, 2},
    {98, "Random Rectangles", EffectFamily::RandomWipe, 3},
    {99, "Random Ellipses", EffectFamily::RandomWipe, 4},
    {100, "Random Large Ellipses", EffectFamily::RandomWipe, 5},
    {101, "Sweep From Inside Out", EffectFamily::Sweep, 1},
    {102, "Sweep From Outside In", EffectFamily::Sweep, 2},
    {103, "Zoom In", EffectFamily::Zoom, 1},
    {104, "Zoom From Up Left", EffectFamily::Zoom, 2},
    {105, "Zoom From Up Right", EffectFamily::Zoom, 3},
    {106, "Zoom From Bottom Left", EffectFamily::Zoom, 4},
    {107, "Zoom From Bottom Right", EffectFamily::Zoom, 5},
    {108, "Zoom From Left", EffectFamily::Zoom, 6},
    {109, "Zoom From Up", EffectFamily::Zoom, 7},
    {110, "Zoom From Right", EffectFamily::Zoom, 8},
    {111, "Zoom From Bottom", EffectFamily::Zoom, 9},
    {112, "Zoom Door Close Horizontal", EffectFamily::Zoom, 10},
    {113, "Zoom Door Close Vertical", EffectFamily::Zoom, 11},
    {114, "Quattro Zoom In", EffectFamily::Zoom, 12},
    {115, "Crossfade", EffectFamily::Fade, 1},
    {116, "Fade To Black", EffectFamily::Fade, 2},
}};

// Every entry sits at index number - 1.
constexpr bool NumbersInOrder() {
  for (int i = 0; i < kEffectCount; ++i) {
    // Index 68 has to hold effect 69. With that row deleted it would hold 70, and the loop would
    // stop there.
    if (kCatalogue[i].Number != i + 1) return false;
  }
  return true;
}
// Stops the build when a row is missing, doubled or out of place, as FindEffect would then return
// the wrong effect. With fewer rows than kEffectCount the remaining entries get Number 0 and fail
// here; with more, the array itself does not compile. Family and sub-index are not compared, so
// they have to be matched by hand.
static_assert(NumbersInOrder());

}  // namespace

// Gives a reference to the one table, not a copy, so it can be kept for the life of the program.
const std::array<EffectInfo, kEffectCount>& EffectCatalogue() { return kCatalogue; }

const EffectInfo* FindEffect(int number) {
  // Guards the index below: 0 would become -1, and kEffectCount + 1 would land one past the last
  // row. Callers have to test for null.
  if (number < 1 || number > kEffectCount) return nullptr;
  // Effect 71 is read from index 70. The pointer leads into the static table, so it stays valid
  // and must not be deleted.
  return &kCatalogue[number - 1];
}

std::string_view FamilyName(EffectFamily family) {
  // Without a default label, compilers that check switches over enums can warn when a family is
  // added but has no word here.
  switch (family) {
    case EffectFamily::Slide: return "slide";
    case EffectFamily::Unfold: return "unfold";
    case EffectFamily::LineDrop: return "linedrop";
    // Box out and box in are separate families of one effect each, so the word alone tells them
    // apart.
    case EffectFamily::BoxOut: return "boxout";
    case EffectFamily::BoxIn: return "boxin";
    case EffectFamily::Ellipse: return "ellipse";
    case EffectFamily::Shape: return "shape";
    case EffectFamily::RandomWipe: return "randomwipe";
    case EffectFamily::Sweep: return "sweep";
    case EffectFamily::Zoom: return "zoom";
    case EffectFamily::Fade: return "fade";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer; listings
  // still get something printable.
  return "?";
}

}  // namespace glimmer
