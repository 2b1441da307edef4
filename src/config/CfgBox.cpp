/*
 * Builds the configuration panel inside a host widget, fills it from the package and the stored
 * settings, and reads it back as SaverSettings. The constructor creates the banner strip and the
 * tabbed pages hidden; ApplySettings loads texts and values, ShowControls reveals the panel, and
 * StartPreview starts the preview timer. Radio choices live in a Tag property on their group
 * boxes, written by the toggle handlers and read by Settings. Choosing an effect asks a running
 * preview to abort and sets PreviewPending; a later timer tick starts the transition, whose worker
 * draws on imgPreviewTrans_.
 */
#include "config/CfgBox.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <cstdio>

#include "config/AboutWindow.h"
#include "config/ClickLabel.h"
#include "config/ConfigLook.h"
#include "config/EffectNames.h"
#include "config/PanelRules.h"
#include "config/PreviewPictures.h"
#include "gfx/ImageCodec.h"
#include "package/ItemExtraction.h"
#include "package/Windows1252.h"
#include "platform/qt/QtImageWidget.h"
#include "trans/TransThread.h"

namespace glimmer {

namespace {

constexpr int kPreviewDelay = 10;
constexpr int kPreviewSteps = 32;
constexpr int kEffectItemHeight = 16;

// Tabs of one fixed size, as the page control is designed; the Photos tab
// after them takes the room that is left, so that the five keep their places
// and no scroll buttons come up.
constexpr int kDesignedTabs = 5;
// Five tabs of 70 pixels and this one make 350 + 48 = 398, which just fits the 399 pixels of the
// page control. A wider tab here would bring up the scroll buttons.
constexpr int kPhotosTabWidth = 48;

class FixedTabBar final : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  QSize tabSizeHint(int index) const override { return QSize(index < kDesignedTabs ? 70 : kPhotosTabWidth, 20); }
  // The minimum equals the normal size, so the bar cannot squeeze a tab when room is short.
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
  // The style's padding would clip a narrow tab's caption: the style draws
  // the tab without it, and the caption goes on top across the whole tab.
  void initStyleOption(QStyleOptionTab* option, int index) const override {
    QTabBar::initStyleOption(option, index);
    if (index >= kDesignedTabs) option->text.clear();
  }
  // Lets the style draw the whole bar first, then writes the captions that initStyleOption left
  // out. The order matters, since the style's tab background would otherwise cover them.
  void paintEvent(QPaintEvent* event) override {
    QTabBar::paintEvent(event);
    QPainter painter(this);
    for (int i = kDesignedTabs; i < count(); ++i) {
      if (!isTabVisible(i)) continue;
      QRect room = tabRect(i).adjusted(1, 0, -1, 0);
      // The style lowers the captions of the tabs not chosen.
      if (i != currentIndex()) room.translate(0, style()->pixelMetric(QStyle::PM_TabBarTabShiftVertical, nullptr, this));
      QFont font = painter.font();
      // Shrinks the caption half a point at a time until it fits the tab, and gives up once the
      // font is down to 5 points.
      while (QFontMetrics(font).horizontalAdvance(tabText(i)) > room.width() && font.pointSizeF() > 5)
        font.setPointSizeF(font.pointSizeF() - 0.5);
      painter.setFont(font);
      // The style no longer draws this caption, so the grey of a disabled tab has to be chosen
      // here.
      painter.setPen(palette().color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
      painter.drawText(room, Qt::AlignCenter, tabText(i));
    }
  }
};

class PageControlWidget final : public QTabWidget {
 public:
  // The bar has to be in place before the first page is added. Without expanding, the tabs keep
  // the sizes FixedTabBar gives them instead of being stretched over the free width.
  explicit PageControlWidget(QWidget* parent) : QTabWidget(parent) {
    auto* bar = new FixedTabBar(this);
    bar->setExpanding(false);
    bar->setDrawBase(true);
    setTabBar(bar);
  }
};

// The effect list as the settings store sees it: item i is effect i + 1.
class EffectChecks final : public CheckListModel {
 public:
  // Keeps no state besides the reference: the check marks live in the list alone, so an adapter
  // can be made for one load or save and dropped.
  explicit EffectChecks(QListWidget& list) : list_(list) {}
  int Count() const override { return list_.count(); }
  bool Checked(int index) const override { return list_.item(index)->checkState() == Qt::Checked; }
  void SetChecked(int index, bool checked) override {
    list_.item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }

 private:
  QListWidget& list_;
};

// The parent owns the panel, as it does the controls from the helpers below, so none of them is
// deleted by hand. The object names identify the controls and have no effect on the layout.
QFrame* MakePanel(QWidget* parent, const char* name, const QRect& geometry, bool lowered) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setGeometry(geometry);
  if (lowered) {
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setLineWidth(1);
  }
  return panel;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* caption, const QRect& geometry) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName(name);
  group->setGeometry(geometry);
  return group;
}

template <typename Button>
Button* MakeButton(QWidget* parent, const char* name, const char* caption, const QRect& geometry) {
  auto* button = new Button(caption, parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, const QRect& geometry) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  return label;
}

QPixmap PixmapOf(const Bitmap32& bitmap) {
  // The image only wraps the bitmap's memory, and RGB32 ignores the alpha byte, so the picture
  // comes out opaque. The copy gives the pixmap pixels of its own, which LoadBannerImage needs
  // because its bitmap is gone soon afterwards.
  QImage image(bitmap.Bytes(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_RGB32);
  return QPixmap::fromImage(image.copy());
}

}  // namespace

// Finds the panel by its name and returns null when the form has none. The cast is unchecked: the
// native host of that panel must be a QWidget.
QWidget* CfgBoxHost(SaverForm& form) {
  for (FormPanel* panel : form.Panels())
    if (panel->Name() == "CfgBox") return static_cast<QWidget*>(panel->NativeHost());
  return nullptr;
}

TCfgBox::TCfgBox(QWidget* host, const Platform& platform, MainThreadInvoker& invoker)
    : QWidget(host), platform_(platform), invoker_(invoker), ImgPT1(SkyPicture()), ImgPT2(SunsetPicture()) {
  setObjectName("CfgBoxControls");
  setGeometry(0, 0, kCfgBoxWidth, kCfgBoxHeight);
  setFont(DialogFont());
  BuildBanner();
  BuildControls();
  tmrPreviewTrans_ = platform_.Timers.CreateTimer();
  // The timer stays off until StartPreview, so no tick can come before the panel is filled and its
  // first picture is set.
  tmrPreviewTrans_->SetEnabled(false);
  tmrPreviewTrans_->SetInterval(200);
  tmrPreviewTrans_->SetOnTimer([this] { tmrPreviewTransTimer(); });
}

TCfgBox::~TCfgBox() {
  // Stopped first, so that no tick starts another preview while the running one is being ended.
  tmrPreviewTrans_->SetEnabled(false);
  // A preview still running draws on imgPreviewTrans_: let it end first.
  if (Trans().TransitionBusy.load()) Trans().TransitionAbort.store(true);
  JoinTransitionWorker();
  // The callback holds a bare pointer to the preview widget, which the base class deletes after
  // this destructor has run.
  imgPreviewTrans_.OnPresent = nullptr;
}

void TCfgBox::BuildBanner() {
  BannerPlaceHolderPanel = MakePanel(this, "BannerPlaceHolderPanel", QRect(0, 0, kCfgBoxWidth, kBannerStripHeight), false);
  PanelWebBanner = MakePanel(BannerPlaceHolderPanel, "PanelWebBanner", QRect(18, 5, 470, 62), true);
  imgBanner = new ClickLabel(PanelWebBanner, [this] { imgBannerClick(); });
  imgBanner->setObjectName("imgBanner");
  // The lowered panel has a frame 1 pixel wide inside its geometry, so a panel of 470 x 62 leaves
  // 468 x 60 for the picture, starting at (1, 1).
  imgBanner->setGeometry(1, 1, 468, 60);
  imgBanner->setAlignment(Qt::AlignCenter);
  // Hidden until the panel start shows what the package has.
  BannerPlaceHolderPanel->hide();
  PanelWebBanner->hide();
}

void TCfgBox::BuildControls() {
  // The panel starts below the banner strip. ShowControls moves it to the top when the package has
  // no banner.
  ConfigControlsPanel =
      MakePanel(this, "ConfigControlsPanel", QRect(0, kBannerStripHeight, kCfgBoxWidth, kCfgBoxHeight - kBannerStripHeight), false);
  PageControl = new PageControlWidget(ConfigControlsPanel);
  PageControl->setObjectName("PageControl");
  PageControl->setGeometry(10, 7, 399, 281);
  // The order counts: FixedTabBar goes by index and treats the first kDesignedTabs pages as the
  // designed ones. A page added before Photos therefore needs that constant changed too.
  PageControl->addTab(BuildGeneralPage(), "General");
  PageControl->addTab(BuildPositionPage(), "Position");
  PageControl->addTab(BuildEffectsPage(), "Effects");
  PageControl->addTab(BuildSoundPage(), "Sound");
  PageControl->addTab(BuildBehaviorPage(), "Behavior");
  PageControl->addTab(BuildPhotosPage(), "Photos");
  PageControl->setCurrentIndex(0);

  btnAbout = MakeButton<QPushButton>(ConfigControlsPanel, "btnAbout", "About...", QRect(418, 28, 75, 25));
  btnWebsite = MakeButton<QPushButton>(ConfigControlsPanel, "btnWebsite", "Website...", QRect(418, 60, 75, 25));
  btnClose = MakeButton<QPushButton>(ConfigControlsPanel, "btnClose", "Close", QRect(418, 263, 75, 25));
  // Enter on a focused button presses that button; elsewhere it reaches
  // keyPressEvent, which presses Close.
  for (QPushButton* b : {btnAbout, btnWebsite, btnClose}) b->setAutoDefault(true);
  btnClose->setDefault(true);
  connect(btnAbout, &QPushButton::clicked, this, [this] { btnAboutClick(); });
  connect(btnWebsite, &QPushButton::clicked, this, [this] { btnWebsiteClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

  Link = new ClickLabel(ConfigControlsPanel, [this] { LinkClick(); });
  Link->setObjectName("Link");
  Link->setText("This screen saver was created with Glimmerbox");
  Link->setGeometry(12, 292, 300, 14);
  ShowAsLink(*Link);
  ConfigControlsPanel->hide();
}

QWidget* TCfgBox::BuildGeneralPage() {
  // The pages are made without a parent; addTab hands them over to the page control, which then
  // owns them.
  tsGeneral = new QWidget;
  tsGeneral->setObjectName("tsGeneral");
  QGroupBox* duration = MakeGroup(tsGeneral, "GroupBox3", "Image Duration", QRect(12, 8, 367, 57));
  QLabel* label12 = MakeLabel(duration, "Label12", "&Display each image for", QRect(16, 23, 118, 15));
  edSeconds = new QSpinBox(duration);
  edSeconds->setObjectName("edSeconds");
  edSeconds->setGeometry(136, 20, 65, 21);
  // The range also limits what ApplySettings can set: a stored 90 is shown as 60, and Settings
  // then returns 60.
  edSeconds->setRange(1, 60);
  edSeconds->setValue(5);
  label12->setBuddy(edSeconds);
  MakeLabel(duration, "Label13", "seconds", QRect(208, 23, 60, 15));

  gbOrder = MakeGroup(tsGeneral, "gbOrder", "Item Order", QRect(12, 74, 367, 87));
  // The Tag holds the chosen order as a number, and Settings reads it instead of asking the
  // buttons. It starts at 0 to agree with the Sequential button checked below, which is set before
  // its handler is connected.
  gbOrder->setProperty("Tag", 0);
  rbSequential = MakeButton<QRadioButton>(gbOrder, "rbSequential", "&Sequential", QRect(16, 20, 200, 17));
  rbRandom = MakeButton<QRadioButton>(gbOrder, "rbRandom", "&Random", QRect(16, 40, 200, 17));
  rbMixed = MakeButton<QRadioButton>(gbOrder, "rbMixed", "&Mixed", QRect(16, 60, 200, 17));
  rbSequential->setChecked(true);
  for (QRadioButton* rb : {rbSequential, rbRandom, rbMixed})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      // One change of choice makes two buttons toggle, the old one off and the new one on. Only
      // the second is acted on.
      if (on) rbSequentialClick();
    });

  QGroupBox* startup = MakeGroup(tsGeneral, "GroupBox2", "Startup", QRect(12, 170, 367, 51));
  cbDesktop = MakeButton<QCheckBox>(startup, "cbDesktop", "S&tart image painting on Desktop", QRect(16, 22, 300, 17));
  return tsGeneral;
}

QWidget* TCfgBox::BuildPositionPage() {
  tsPosition = new QWidget;
  tsPosition->setObjectName("tsPosition");
  gbSize = MakeGroup(tsPosition, "gbSize", "Item Size", QRect(12, 8, 367, 105));
  gbSize->setProperty("Tag", 0);
  rbSizeResize = MakeButton<QRadioButton>(gbSize, "rbSizeResize", "&Resize to fit screen *", QRect(16, 20, 250, 17));
  rbSizeResizeBig =
      MakeButton<QRadioButton>(gbSize, "rbSizeResizeBig", "Resize &only if too big to fit screen *", QRect(16, 40, 250, 17));
  rbSizeStretch = MakeButton<QRadioButton>(gbSize, "rbSizeStretch", "&Stretch to fit screen", QRect(16, 60, 250, 17));
  rbSizeNone = MakeButton<QRadioButton>(gbSize, "rbSizeNone", "&Do not change size", QRect(16, 80, 200, 17));
  rbSizeResize->setChecked(true);
  MakeLabel(gbSize, "Label37", "* Maintains aspect ratio", QRect(222, 82, 135, 15))->setAlignment(Qt::AlignRight);
  for (QRadioButton* rb : {rbSizeResize, rbSizeResizeBig, rbSizeStretch, rbSizeNone})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (on) rbSizeResizeClick();
    });

  gbPosition = MakeGroup(tsPosition, "gbPosition", "Item Position", QRect(12, 122, 367, 63));
  gbPosition->setProperty("Tag", 0);
  rbPosCenter = MakeButton<QRadioButton>(gbPosition, "rbPosCenter", "&Center", QRect(16, 20, 200, 17));
  rbPosRandom = MakeButton<QRadioButton>(gbPosition, "rbPosRandom", "R&andom position", QRect(16, 40, 200, 17));
  rbPosCenter->setChecked(true);
  for (QRadioButton* rb : {rbPosCenter, rbPosRandom})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (on) rbPosCenterClick();
    });
  // Matches the initial choice, Resize. Later rbSizeResizeClick decides whether the position group
  // can be used.
  gbPosition->setEnabled(false);
  return tsPosition;
}

QWidget* TCfgBox::BuildEffectsPage() {
  tsEffects = new QWidget;
  tsEffects->setObjectName("tsEffects");
  QGroupBox* selection = MakeGroup(tsEffects, "GroupBox9", "Selection", QRect(12, 8, 367, 177));
  lbEffects = new QListWidget(selection);
  lbEffects->setObjectName("lbEffects");
  lbEffects->setGeometry(16, 24, 209, 105);
  lbEffects->setUniformItemSizes(true);
  lbEffects->setSelectionMode(QAbstractItemView::SingleSelection);
  // The row gives the effect number used by the preview and by the settings, so the names must
  // come in the order of the effect numbers and the list must not be sorted.
  for (const QString& name : EffectNames()) {
    auto* item = new QListWidgetItem(name, lbEffects);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(0, kEffectItemHeight));
  }
  // A click, or a move of the selection by the keyboard, chooses an effect.
  connect(lbEffects, &QListWidget::itemClicked, this, [this] { lbEffectsClick(); });
  // A click on the row already chosen changes no selection and is reported by itemClicked alone,
  // which lets the user replay an effect. The check here passes over a selection that has been
  // cleared.
  connect(lbEffects, &QListWidget::itemSelectionChanged, this, [this] {
    if (SelectedEffect() >= 0) lbEffectsClick();
  });
  btnSelectAll = MakeButton<QPushButton>(selection, "btnSelectAll", "Select All", QRect(40, 140, 75, 25));
  btnSelectNone = MakeButton<QPushButton>(selection, "btnSelectNone", "Select None", QRect(120, 140, 75, 25));
  btnSelectAll->setAutoDefault(true);
  btnSelectNone->setAutoDefault(true);
  connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
  connect(btnSelectNone, &QPushButton::clicked, this, [this] { btnSelectNoneClick(); });

  Panel3 = MakePanel(selection, "Panel3", QRect(232, 24, 121, 97), true);
  imgPreviewTrans_.SetViewSize(kPreviewPictureWidth, kPreviewPictureHeight);
  auto* preview = new QtImageWidget(imgPreviewTrans_, Panel3);
  preview->setObjectName("ImgPreviewTrans");
  preview->setGeometry(1, 1, kPreviewPictureWidth, kPreviewPictureHeight);
  // repaint draws the changed rectangle at once. With update, several steps of an effect could be
  // merged into one later paint event and the motion would be lost.
  imgPreviewTrans_.OnPresent = [preview](const Rect& r) { preview->repaint(r.Left, r.Top, r.Width(), r.Height()); };
  Panel3->hide();

  QGroupBox* speed = MakeGroup(tsEffects, "GroupBox6", "Speed", QRect(12, 192, 367, 49));
  MakeLabel(speed, "Label16", "Smooth", QRect(12, 22, 44, 15));
  tbEffectSpeed = new QSlider(Qt::Horizontal, speed);
  tbEffectSpeed->setObjectName("tbEffectSpeed");
  tbEffectSpeed->setGeometry(56, 18, 265, 23);
  tbEffectSpeed->setRange(1, 10);
  tbEffectSpeed->setPageStep(1);
  tbEffectSpeed->setTickPosition(QSlider::TicksBelow);
  tbEffectSpeed->setTickInterval(1);
  tbEffectSpeed->setValue(4);
  MakeLabel(speed, "Label26", "Fast", QRect(326, 22, 36, 15));
  return tsEffects;
}

QWidget* TCfgBox::BuildSoundPage() {
  tsSound = new QWidget;
  tsSound->setObjectName("tsSound");
  QGroupBox* general = MakeGroup(tsSound, "GroupBox10", "General", QRect(12, 8, 367, 57));
  cbMute = MakeButton<QCheckBox>(general, "cbMute", "&Mute sounds", QRect(16, 24, 200, 17));
  GroupBox1 = MakeGroup(tsSound, "GroupBox1", "Playlist", QRect(12, 74, 367, 93));
  cbLoop = MakeButton<QCheckBox>(GroupBox1, "cbLoop", "&Repeat playlist", QRect(16, 20, 97, 17));
  cbLoop->setChecked(true);
  cbShuffle = MakeButton<QCheckBox>(GroupBox1, "cbShuffle", "&Shuffle playlist item order", QRect(16, 42, 300, 17));
  cbPlayOneRandom = MakeButton<QCheckBox>(GroupBox1, "cbPlayOneRandom", "S&elect and play just one random playlist item",
                                          QRect(16, 64, 340, 17));
  return tsSound;
}

QWidget* TCfgBox::BuildBehaviorPage() {
  tsBehavior = new QWidget;
  tsBehavior->setObjectName("tsBehavior");
  QGroupBox* exits = MakeGroup(tsBehavior, "GroupBox12", "Exit Conditions", QRect(12, 8, 367, 113));
  // The order is that of exitBoxes_, which ApplySettings and Settings address by position: mouse
  // move, mouse button, keyboard, Esc. All of these must be changed together.
  const char* names[4] = {"cbExitMouseMove", "cbExitMouseButton", "cbExitKeyboard", "cbExitEscape"};
  const char* captions[4] = {"&Mouse Move", "Mouse &Button Click", "&Keyboard Button", "&ESC Button"};
  for (size_t i = 0; i < exitBoxes_.size(); ++i) {
    QCheckBox* box = MakeButton<QCheckBox>(exits, names[i], captions[i], QRect(16, 20 + 22 * static_cast<int>(i), 200, 17));
    // The first three are on by default. They are set before the handler is connected because it
    // reads all four entries of exitBoxes_, and the later ones are not filled yet.
    box->setChecked(i < 3);
    connect(box, &QCheckBox::toggled, this, [this, box] { cbExitKeyboardClick(box); });
    exitBoxes_[i] = box;
  }
  return tsBehavior;
}

QWidget* TCfgBox::BuildPhotosPage() {
  tsPhotos = new QWidget;
  tsPhotos->setObjectName("tsPhotos");
  QGroupBox* drift = MakeGroup(tsPhotos, "gbPanZoom", "Pan and Zoom", QRect(12, 8, 367, 81));
  QLabel* label = MakeLabel(drift, "lblPanZoom", "&Pan and zoom while a picture is shown", QRect(16, 20, 300, 15));
  MakeLabel(drift, "lblPanZoomOff", "Off", QRect(16, 46, 36, 15));
  tbPanZoom = new QSlider(Qt::Horizontal, drift);
  tbPanZoom->setObjectName("tbPanZoom");
  tbPanZoom->setGeometry(56, 42, 232, 25);
  // 0 is the Off end of the slider. A stored value outside the range is moved to the nearer end by
  // setValue.
  tbPanZoom->setRange(0, kMaxPanZoom);
  tbPanZoom->setPageStep(10);
  label->setBuddy(tbPanZoom);
  MakeLabel(drift, "lblPanZoomStrong", "Strong", QRect(296, 46, 60, 15));
  QGroupBox* fill = MakeGroup(tsPhotos, "gbFillBehind", "Portrait Photos", QRect(12, 98, 367, 51));
  cbFillBehind =
      MakeButton<QCheckBox>(fill, "cbFillBehind", "&Fill the bars with a blurred copy of the picture", QRect(16, 22, 340, 17));
  return tsPhotos;
}

void TCfgBox::ApplyPhotoSettings(const PhotoSettings& photos) {
  tbPanZoom->setValue(photos.PanZoom);
  cbFillBehind->setChecked(photos.FillBehind);
}

// The result is optional by type, but this panel has the controls and so returns a value in all
// cases.
std::optional<PhotoSettings> TCfgBox::PhotoSettingsShown() const {
  return PhotoSettings{tbPanZoom->value(), cbFillBehind->isChecked()};
}

// The page is hidden, not removed: the indexes of the other tabs stay as they are, and Settings
// can still read the controls on a hidden page.
void TCfgBox::SetTabVisible(QWidget* page, bool visible) {
  PageControl->setTabVisible(PageControl->indexOf(page), visible);
}

int TCfgBox::SelectedEffect() const {
  const QList<QListWidgetItem*> selected = lbEffects->selectedItems();
  return selected.isEmpty() ? -1 : lbEffects->row(selected.front());
}

// Extracts the banner to a file, loads it into the label and deletes the file again. Without a
// banner picture nothing is changed.
void TCfgBox::LoadBannerImage(const std::string& exePath, const Package& pkg) {
  std::optional<std::string> path = ExtractBannerPicture(exePath, pkg);
  if (!path) return;
  try {
    const Bitmap32 banner = LoadPictureFile(*path);
    imgBanner->setPixmap(PixmapOf(banner));
  } catch (...) {
    // A banner that cannot be shown leaves the strip empty.
  }
  // Reached after a failed load as well, since the handler above swallows the error, so the
  // extracted file is not left behind.
  std::remove(path->c_str());
}

// Takes over the package's texts as UTF-8 and sets the controls from the stored settings. Checking
// a button here runs the same toggle handlers as a click by the user. It must come before
// ShowControls, which looks at bannerlink_.
void TCfgBox::ApplySettings(const SaverData& data) {
  const Package& pkg = data.Pkg;
  title_ = Windows1252ToUtf8(pkg.Title());
  aboutText_ = Windows1252ToUtf8(pkg.AboutText());
  website_ = Windows1252ToUtf8(pkg.Website());
  bannerlink_ = Windows1252ToUtf8(pkg.Bannerlink());

  const SaverSettings& s = data.Settings;
  edSeconds->setValue(s.Seconds);
  // Set before the button: the handler rewrites the Tag only if the choice really changes. With
  // the right button already checked, the stored number stays and Settings returns it unchanged.
  gbOrder->setProperty("Tag", s.DisplayOrder);
  switch (ButtonForDisplayOrder(s.DisplayOrder)) {
    case OrderButton::Random: rbRandom->setChecked(true); break;
    case OrderButton::Mixed: rbMixed->setChecked(true); break;
    case OrderButton::Sequential: rbSequential->setChecked(true); break;
  }
  cbDesktop->setChecked(s.DesktopStart);
  const StretchButtons buttons = ButtonsForStretch(s.Stretch);
  if (buttons.Size) {
    // Indexed by the numeric value of SizeButton, so the order is that of the enumeration and not
    // that of the buttons on the page, where ResizeBig comes second.
    QRadioButton* size[] = {rbSizeResize, rbSizeStretch, rbSizeNone, rbSizeResizeBig};
    size[static_cast<int>(*buttons.Size)]->setChecked(true);
  }
  if (buttons.Position) (*buttons.Position == PositionButton::Center ? rbPosCenter : rbPosRandom)->setChecked(true);
  // Called directly because a button that was already checked sends no signal. This brings both
  // Tags and the enabled state of the position group into line with the buttons in that case too.
  rbSizeResizeClick();
  rbPosCenterClick();
  tbEffectSpeed->setValue(s.EffectSpeed);
  EffectChecks checks(*lbEffects);
  EffectStringToList(s.Effect, checks);
  cbLoop->setChecked(s.Loop);
  cbShuffle->setChecked(s.ShuffleMelody);
  cbMute->setChecked(s.Mute);
  cbPlayOneRandom->setChecked(s.PlayOneRandom);
  const bool exits[4] = {s.ExitMouseMove, s.ExitMouseButton, s.ExitKeyboard, s.ExitESC};
  for (size_t i = 0; i < exitBoxes_.size(); ++i) exitBoxes_[i]->setChecked(exits[i]);

  btnWebsite->setVisible(!website_.empty());
  const PackageTrailer& t = pkg.Trailer;
  SetTabVisible(tsGeneral, !t.HideGeneralTab);
  SetTabVisible(tsPosition, !t.HidePositionTab);
  SetTabVisible(tsEffects, !t.HideEffectsTab);
  SetTabVisible(tsSound, !t.HideSoundTab);
  SetTabVisible(tsBehavior, !t.HideBehaviorTab);
}

int TCfgBox::ShowControls(const Package& pkg) {
  // Showing these two under a hidden parent only clears their own hidden state; they appear when
  // the parent does. Without a banner the strip therefore stays invisible.
  PanelWebBanner->show();
  Panel3->show();
  const bool hasBanner = pkg.Trailer.BannerSize > 0;
  if (hasBanner) {
    BannerPlaceHolderPanel->show();
    if (!bannerlink_.empty()) imgBanner->setCursor(Qt::PointingHandCursor);
  } else {
    ConfigControlsPanel->move(0, 0);
  }
  Link->hide();
  ConfigControlsPanel->show();
  return PanelHeightReduction(hasBanner);
}

// Puts up the first picture and lets the timer run; no effect plays until one is chosen. While
// PreviewToggle is false the next transition leads to ImgPT1, so starting from ImgPT2 makes it
// visible.
void TCfgBox::StartPreview(const Package& pkg) {
  imgPreviewTrans_.Bitmap = ImgPT2;
  imgPreviewTrans_.Repaint();
  tmrPreviewTrans_->SetEnabled(true);
  const int music = pkg.Trailer.MusicCount;
  SetTabVisible(tsSound, music > 0);
  // With a single track there is no order to shuffle and nothing to pick from, so the group
  // shrinks to the repeat box. The hidden boxes keep their values, and Settings still returns
  // them.
  if (music == 1) {
    cbShuffle->hide();
    cbPlayOneRandom->hide();
    const QRect loop = cbLoop->geometry();
    GroupBox1->resize(GroupBox1->width(), SingleMusicGroupHeight(loop.top(), loop.height()));
  }
}

// Collects the settings from the controls, hidden ones included. Size and position are two Tags
// here but one Stretch number in the settings, and StretchFromTags joins them. The photo settings
// are read separately by PhotoSettingsShown.
SaverSettings TCfgBox::Settings() const {
  SaverSettings s;
  s.Seconds = edSeconds->value();
  s.Stretch = StretchFromTags(gbSize->property("Tag").toInt(), gbPosition->property("Tag").toInt());
  s.DisplayOrder = gbOrder->property("Tag").toInt();
  s.DesktopStart = cbDesktop->isChecked();
  s.Loop = cbLoop->isChecked();
  s.Mute = cbMute->isChecked();
  s.ShuffleMelody = cbShuffle->isChecked();
  s.Effect = EffectListToString(EffectChecks(*lbEffects));
  s.EffectSpeed = tbEffectSpeed->value();
  s.PlayOneRandom = cbPlayOneRandom->isChecked();
  s.ExitMouseMove = exitBoxes_[0]->isChecked();
  s.ExitMouseButton = exitBoxes_[1]->isChecked();
  s.ExitKeyboard = exitBoxes_[2]->isChecked();
  s.ExitESC = exitBoxes_[3]->isChecked();
  return s;
}

void TCfgBox::btnAboutClick() {
  if (about_ != nullptr) about_->ShowModal(AboutTexts{title_, aboutText_, website_});
}

void TCfgBox::btnWebsiteClick() {
  // The result is kept, so an About box opened afterwards shows the address in this form too.
  website_ = WebsiteWithScheme(website_);
  platform_.Sh.OpenUrl(website_);
}

// Closes the top-level window that holds the panel, not just this widget.
void TCfgBox::btnCloseClick() { window()->close(); }

void TCfgBox::btnSelectAllClick() {
  for (int i = 0; i < lbEffects->count(); ++i) lbEffects->item(i)->setCheckState(Qt::Checked);
}

void TCfgBox::btnSelectNoneClick() {
  for (int i = 0; i < lbEffects->count(); ++i) lbEffects->item(i)->setCheckState(Qt::Unchecked);
}

// Starts nothing itself. It asks the running preview to stop and leaves a request, which
// tmrPreviewTransTimer takes up on a later tick. Several quick choices thus end in one preview,
// that of the row selected at the tick.
void TCfgBox::lbEffectsClick() {
  Trans().TransitionAbort.store(true);
  PreviewPending = true;
}

void TCfgBox::imgBannerClick() {
  if (!bannerlink_.empty()) platform_.Sh.OpenUrl(bannerlink_);
}

// Turns the sender back on when MustRecheckExit objects to the four states as they now stand.
// Checking it runs this handler once more, but a box that is already checked sends no further
// signal, so the calls end there.
void TCfgBox::cbExitKeyboardClick(QCheckBox* sender) {
  std::array<bool, 4> checked{};
  for (size_t i = 0; i < exitBoxes_.size(); ++i) checked[i] = exitBoxes_[i]->isChecked();
  if (MustRecheckExit(checked)) sender->setChecked(true);
}

void TCfgBox::rbSizeResizeClick() {
  // These two modes can leave a picture smaller than the screen at its own size, so its place is a
  // choice. In the other modes the position buttons are greyed, but their Tag is kept.
  const bool positioned = rbSizeNone->isChecked() || rbSizeResizeBig->isChecked();
  gbPosition->setEnabled(positioned);
  rbPosCenter->setEnabled(positioned);
  rbPosRandom->setEnabled(positioned);
  const std::pair<QRadioButton*, SizeButton> order[] = {{rbSizeResize, SizeButton::Resize},
                                                        {rbSizeStretch, SizeButton::Stretch},
                                                        {rbSizeNone, SizeButton::None},
                                                        {rbSizeResizeBig, SizeButton::ResizeBig}};
  for (const auto& [button, size] : order)
    if (button->isChecked()) {
      gbSize->setProperty("Tag", SizeTag(size));
      break;
    }
}

void TCfgBox::rbPosCenterClick() {
  if (rbPosCenter->isChecked()) gbPosition->setProperty("Tag", PositionTag(PositionButton::Center));
  else if (rbPosRandom->isChecked()) gbPosition->setProperty("Tag", PositionTag(PositionButton::Random));
}

// Writes the numbers that Settings returns as DisplayOrder: 0 sequential, 1 random, 2 mixed.
void TCfgBox::rbSequentialClick() {
  if (rbSequential->isChecked()) gbOrder->setProperty("Tag", 0);
  else if (rbRandom->isChecked()) gbOrder->setProperty("Tag", 1);
  else if (rbMixed->isChecked()) gbOrder->setProperty("Tag", 2);
}

void TCfgBox::LinkClick() { platform_.Sh.OpenUrl(kBuilderPage); }

// Starts the requested preview when PreviewShouldStart agrees, given the busy flag, the request
// and the selected row. Row 0 runs effect 1, and so on.
void TCfgBox::tmrPreviewTransTimer() {
  const int selected = SelectedEffect();
  if (!PreviewShouldStart(Trans().TransitionBusy.load(), PreviewPending, selected)) return;
  // The request is used up here, so a start that fails is not tried again at each tick.
  PreviewPending = false;
  TransEnv env;
  // The environment points to members of this panel and to platform objects. They must outlive the
  // worker, which is why the destructor joins it.
  env.Target = &imgPreviewTrans_;
  env.Invoker = &invoker_;
  env.Clk = &platform_.Clk;
  env.Rng = &platform_.Rng;
  try {
    RunTransition(env, PreviewToggle ? ImgPT2 : ImgPT1, selected + 1, kPreviewDelay, kPreviewSteps, false);
  } catch (const std::exception&) {
    // No worker could start: the preview keeps its picture.
  }
  // The two pictures take turns, so that successive effects have something different to change to.
  PreviewToggle = !PreviewToggle;
}

void TCfgBox::keyPressEvent(QKeyEvent* event) {
  // Close is the panel's default and cancel button.
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter on the numeric keypad carries the keypad modifier and must count as plain Enter.
      // With Ctrl, Alt or Shift held, the key goes on to the base class instead.
      if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        btnClose->click();
        return;
      }
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace glimmer
