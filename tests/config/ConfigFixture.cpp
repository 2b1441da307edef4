#include "ConfigFixture.h"

namespace glimmer::testing {

QApplication& TestApp() { return *static_cast<QApplication*>(QCoreApplication::instance()); }

PackageContent ConfigPackage() {
  PackageContent c;
  PackageTrailer& t = c.Trailer;
  t.Seconds = 5;
  t.EffectSpeed = 4;
  t.Loop = 1;
  t.ExitMouseMove = 1;
  t.ExitMouseButton = 1;
  t.ExitKeyboard = 1;
  c.ExtraData[kTitleText] = "Config Fixture";
  c.ExtraData[kWebsiteText] = "www.example.org";
  c.ExtraData[kEffectText] = std::string("\x01\x02", 2);
  c.Banner = SolidBmp(468, 60, 0xFF2040A0u);
  return c;
}

ConfigUnderTest::ConfigUnderTest(const PackageContent& content, const SaverSettings* stored,
                                 std::vector<std::string> args, const PhotoSettings* photos) {
  TestApp();
  // A window closed by an earlier test asked the application to quit, which
  // would end every modal loop at once; a turn of the main loop clears that.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  ResetTransitionFlags();
  if (stored != nullptr) StoreSettings(S.Registry, SettingsKey(Title), *stored);
  if (photos != nullptr) StorePhotoSettings(S.Registry, SettingsKey(Title), *photos);
  SaverContext context;
  context.ExePath = WritePackageFile(content);
  context.Arguments = std::move(args);
  context.Invoker = &Invoker;
  Form = std::make_unique<QtSaverForm>();
  Window = std::make_unique<TSSWindow>(*Form, S.Make(), context);
  Form->Attach(Window.get());
  Box = new TCfgBox(CfgBoxHost(*Form), S.Make(), Invoker);
  Window->SetConfigPanel(Box);
  About = std::make_unique<TAboutWindow>(S.Sh);
  Box->SetAboutWindow(About.get());
  Window->Create();
  Form->ShowForMode();
  Form->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
}

ConfigUnderTest::~ConfigUnderTest() {
  Trans().SkipFinalFrame = true;
  Trans().TransitionAbort = true;
  Invoker.PumpUntil([] { return !Trans().TransitionBusy.load(); });
  Form->Attach(nullptr);
  Window.reset();
  Form.reset();
  About.reset();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  ResetTransitionFlags();
}

void ConfigUnderTest::Click(const char* name) {
  QAbstractButton* b = Find<QAbstractButton>(name);
  if (b != nullptr) QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
}

SaverSettings ConfigUnderTest::Stored() { return LoadSettings(S.Registry, SettingsKey(Title), SaverSettings{}); }

FakeTimer& ConfigUnderTest::PreviewTimer() {
  for (FakeTimer* t : S.Timers.Created)
    if (t->Interval() == 200) return *t;
  ADD_FAILURE() << "no preview timer";
  return *S.Timers.Created.front();
}

bool ConfigUnderTest::TabVisible(const char* page) {
  auto* pages = Find<QTabWidget>("PageControl");
  return pages->isTabVisible(pages->indexOf(Find<QWidget>(page)));
}

}  // namespace glimmer::testing

// The application lives on main's stack: one left for the exit handlers
// would be destroyed after the input devices that the tests created.
// Offscreen unless told otherwise, also when CTest lists the tests.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
