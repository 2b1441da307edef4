// TCfgBox: the configuration panel's controls, their handlers and the live
// effect preview. It fills the main window's CfgBox panel and is the
// ConfigPanel that TSSWindow drives in configuration mode.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "app/ConfigPanel.h"
#include "trans/Image32.h"
#include "app/SaverForm.h"
#include "gfx/Bitmap32.h"
#include "platform/Platform.h"
#include "trans/TransEnv.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace glimmer {

class TAboutWindow;

// The Qt widget behind the form's panel named "CfgBox".
QWidget* CfgBoxHost(SaverForm& form);

// The builder's web page behind the hidden Link label.
inline constexpr const char* kBuilderPage = "https://www.lumenforge.com/glimmerbox/?refid=scr";

class TCfgBox final : public QWidget, public ConfigPanel {
 public:
  TCfgBox(QWidget* host, const Platform& platform, MainThreadInvoker& invoker);
  ~TCfgBox() override;

  // The About window made at program start; btnAboutClick shows it.
  void SetAboutWindow(TAboutWindow* about) { about_ = about; }

  // ConfigPanel
  void LoadBannerImage(const std::string& exePath, const Package& pkg) override;
  void ApplySettings(const SaverData& data) override;
  int ShowControls(const Package& pkg) override;
  void StartPreview(const Package& pkg) override;
  SaverSettings Settings() const override;
  void ApplyPhotoSettings(const PhotoSettings& photos) override;
  std::optional<PhotoSettings> PhotoSettingsShown() const override;

  // Handlers.
  void btnAboutClick();
  void btnWebsiteClick();
  void btnCloseClick();
  void btnSelectAllClick();
  void btnSelectNoneClick();
  void lbEffectsClick();
  void imgBannerClick();
  void cbExitKeyboardClick(QCheckBox* sender);
  void rbSizeResizeClick();
  void rbPosCenterClick();
  void rbSequentialClick();
  void LinkClick();
  void tmrPreviewTransTimer();

  // The website address in use (after btnWebsiteClick, with its scheme).
  const std::string& Website() const { return website_; }
  // What the preview control shows now, and its own picture.
  const TImage32& PreviewImage() const { return imgPreviewTrans_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildBanner();
  void BuildControls();
  QWidget* BuildGeneralPage();
  QWidget* BuildPositionPage();
  QWidget* BuildEffectsPage();
  QWidget* BuildSoundPage();
  QWidget* BuildBehaviorPage();
  QWidget* BuildPhotosPage();
  int SelectedEffect() const;
  void SetTabVisible(QWidget* page, bool visible);

  Platform platform_;
  MainThreadInvoker& invoker_;
  TAboutWindow* about_ = nullptr;
  std::unique_ptr<Timer> tmrPreviewTrans_;

  // Package texts in use (UTF-8).
  std::string title_, aboutText_, website_, bannerlink_;

  // Preview state.
  Bitmap32 ImgPT1, ImgPT2;
  TImage32 imgPreviewTrans_;
  bool PreviewPending = false;
  bool PreviewToggle = false;

  QFrame* BannerPlaceHolderPanel = nullptr;
  QFrame* PanelWebBanner = nullptr;
  QLabel* imgBanner = nullptr;
  QFrame* ConfigControlsPanel = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget *tsGeneral = nullptr, *tsPosition = nullptr, *tsEffects = nullptr, *tsSound = nullptr,
          *tsBehavior = nullptr, *tsPhotos = nullptr;
  QSpinBox* edSeconds = nullptr;
  QGroupBox *gbOrder = nullptr, *gbSize = nullptr, *gbPosition = nullptr, *GroupBox1 = nullptr;
  QRadioButton *rbSequential = nullptr, *rbRandom = nullptr, *rbMixed = nullptr;
  QCheckBox* cbDesktop = nullptr;
  QRadioButton *rbSizeResize = nullptr, *rbSizeResizeBig = nullptr, *rbSizeStretch = nullptr, *rbSizeNone = nullptr;
  QRadioButton *rbPosCenter = nullptr, *rbPosRandom = nullptr;
  QListWidget* lbEffects = nullptr;
  QPushButton *btnSelectAll = nullptr, *btnSelectNone = nullptr;
  QFrame* Panel3 = nullptr;
  QSlider* tbEffectSpeed = nullptr;
  QCheckBox *cbMute = nullptr, *cbLoop = nullptr, *cbShuffle = nullptr, *cbPlayOneRandom = nullptr;
  std::array<QCheckBox*, 4> exitBoxes_{};  // cbExitMouseMove, cbExitMouseButton, cbExitKeyboard, cbExitEscape
  QPushButton *btnAbout = nullptr, *btnWebsite = nullptr, *btnClose = nullptr;
  QLabel* Link = nullptr;
  QSlider* tbPanZoom = nullptr;
  QCheckBox* cbFillBehind = nullptr;
};

}  // namespace glimmer
