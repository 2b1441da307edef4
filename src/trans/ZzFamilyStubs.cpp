// Placeholders for family routines that are not in the tree yet: each shows
// nothing, so only the final full frame appears. They are weak, and this file
// sorts last in the library, so a family's own definition always wins.
#include "trans/TransThread.h"

#define GLIMMER_FAMILY_STUB __attribute__((weak))

namespace glimmer {

GLIMMER_FAMILY_STUB void TTransThread::SlideEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
GLIMMER_FAMILY_STUB void TTransThread::UnfoldEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
GLIMMER_FAMILY_STUB void TTransThread::LineDropEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
GLIMMER_FAMILY_STUB void TTransThread::BoxOutEffect(TransTarget&, Bitmap32&, int, int, int) {}
GLIMMER_FAMILY_STUB void TTransThread::BoxInEffect(TransTarget&, Bitmap32&, int, int, int) {}
GLIMMER_FAMILY_STUB void TTransThread::EllipseEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
GLIMMER_FAMILY_STUB void TTransThread::ShapeEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
GLIMMER_FAMILY_STUB void TTransThread::RandomWipeEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
GLIMMER_FAMILY_STUB void TTransThread::SweepEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
GLIMMER_FAMILY_STUB void TTransThread::ZoomEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
GLIMMER_FAMILY_STUB void TTransThread::FadeEffect(TransTarget&, Bitmap32&, int, int, int, int) {}

}  // namespace glimmer
