// Placeholders for family routines whose source file is not in the tree yet:
// each shows nothing, so only the final full frame appears. A placeholder is
// compiled only while its family's file is missing (a weak definition alone
// is not enough: a static library may hand the linker the placeholder before
// it ever looks at the family's object).
#include "trans/TransThread.h"

#define GLIMMER_FAMILY_STUB __attribute__((weak))

namespace glimmer {

#if !__has_include("trans/SlideFamily.cpp")
GLIMMER_FAMILY_STUB void TTransThread::SlideEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
#endif
#if !__has_include("trans/UnfoldFamily.cpp")
GLIMMER_FAMILY_STUB void TTransThread::UnfoldEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
#endif
#if !__has_include("trans/LineDropFamily.cpp")
GLIMMER_FAMILY_STUB void TTransThread::LineDropEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
#endif
#if !__has_include("trans/BoxFamily.cpp")
GLIMMER_FAMILY_STUB void TTransThread::BoxOutEffect(TransTarget&, Bitmap32&, int, int, int) {}
GLIMMER_FAMILY_STUB void TTransThread::BoxInEffect(TransTarget&, Bitmap32&, int, int, int) {}
#endif
#if !__has_include("trans/EllipseFamily.cpp")
GLIMMER_FAMILY_STUB void TTransThread::EllipseEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
#endif
#if !__has_include("trans/ShapeFamily.cpp")
GLIMMER_FAMILY_STUB void TTransThread::ShapeEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
#endif
#if !__has_include("trans/RandomWipeFamily.cpp")
GLIMMER_FAMILY_STUB void TTransThread::RandomWipeEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
#endif
#if !__has_include("trans/SweepFamily.cpp")
GLIMMER_FAMILY_STUB void TTransThread::SweepEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
#endif
#if !__has_include("trans/ZoomFamily.cpp")
GLIMMER_FAMILY_STUB void TTransThread::ZoomEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
#endif
#if !__has_include("trans/FadeFamily.cpp")
GLIMMER_FAMILY_STUB void TTransThread::FadeEffect(TransTarget&, Bitmap32&, int, int, int, int) {}
#endif

}  // namespace glimmer
