// The Qt main window: the SaverForm that TScreenSaver and TSSWindow work on.
// Its children stand for the designed controls: Image32 (the slideshow
// picture, filling the window), PrImage (the stretched preview picture),
// PanelDisplay (the movie panel) and CfgBox (the configuration panel).
#pragma once

#include <QFrame>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/QtEventMapper.h"
#include "app/SaverForm.h"
#include "platform/FramePresenter.h"
#include "platform/qt/ForeignWindow.h"
#include "platform/qt/QtImageWidget.h"

namespace glimmer {

class TSSWindow;

// A picture stretched over the whole widget.
class QtPictureWidget final : public QWidget {
 public:
  explicit QtPictureWidget(QWidget* parent);
  void SetPicture(const Bitmap32& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

class QtPanel final : public FormPanel {
 public:
  QtPanel(const QString& name, QWidget* parent, const QRect& bounds);
  std::string Name() const override;
  void SetVisible(bool visible) override { frame_->setVisible(visible); }
  bool Visible() const override { return !frame_->isHidden(); }
  Rect Bounds() const override;
  void SetBounds(const Rect& bounds) override;
  void BringToFront() override { frame_->raise(); }
  void* NativeHost() override { return frame_; }
  QFrame* Widget() { return frame_; }

 private:
  QFrame* frame_;
};

// The application-wide input filter: every input event, mapped to its
// message, goes to TSSWindow::DeactivateScrSaver.
class QtInputFilter final : public QObject {
 public:
  explicit QtInputFilter(TSSWindow& window) : window_(window) {}

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  TSSWindow& window_;
  QtEventMapper mapper_;
};

class QtSaverForm final : public QWidget, public SaverForm {
 public:
  QtSaverForm();
  ~QtSaverForm() override;
  void Attach(TSSWindow* window) { window_ = window; }
  // Shows the window as its mode wants it (after the start routine).
  void ShowForMode();
  // Whether ShowForMode gives the slideshow image a presenter that shows
  // frames straight from the screen's memory where the display can.
  void SetPresentFromMemory(bool enabled) { presentFromMemory_ = enabled; }

  // SaverForm
  void HideApplicationWindow() override {}
  void SetApplicationToolWindow(bool) override {}
  bool EmbedInto(uint64_t parentWindow) override;
  std::optional<Rect> HostClientRect() const override;
  void SetWindowState(WindowState state) override;
  WindowState GetWindowState() const override { return state_; }
  void SetBorderStyle(BorderStyle style) override;
  void SetStayOnTop(bool onTop) override;
  Rect Bounds() const override;
  void SetBounds(const Rect& bounds) override;
  void SetClientSize(int width, int height) override;
  // In the image's pixels.
  int ClientWidth() const override;
  int ClientHeight() const override;
  void ScaleControls(int numerator, int denominator) override;
  void CenterOnScreen() override;
  std::vector<FormPanel*> Panels() override { return {&panelDisplay_, &cfgBox_}; }
  void SetSystemCommandHook(bool) override {}
  void TerminateApplication() override;
  bool TerminationRequested() const override { return terminate_; }
  int ScreenWidth() const override;
  int ScreenHeight() const override;
  void SetApplicationTitle(const std::string& title) override;
  std::string ApplicationTitle() const override { return title_; }
  void SetCaption(const std::string& caption) override;
  void SetColor(uint32_t color) override;
  TImage32& Image32() override { return image32_; }
  FormPanel& PanelDisplay() override { return panelDisplay_; }
  void ShowPreviewPicture(const Bitmap32& picture) override;
  void WhenPictureShown(std::function<void()> fn) override { imageWidget_->WhenShown(std::move(fn)); }
  void Hide() override { QWidget::hide(); }
  void Close() override;
  void SetMessageHook(bool installed) override;
  std::unique_ptr<SecondScreenForm> CreateSecondForm(const Rect& bounds) override;

  bool Embedded() const { return parentWindow_ != 0; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CheckParentAlive();
  bool FullScreenPixels() const;
  void LayoutChildren();
  void AttachPresenter();

  TSSWindow* window_ = nullptr;
  TImage32 image32_;
  QtImageWidget* imageWidget_;
  bool presentFromMemory_ = false;
  std::unique_ptr<FramePresenter> presenter_;  // goes before imageWidget_
  QtPictureWidget* prImage_;
  QtPanel panelDisplay_;
  QtPanel cfgBox_;
  std::unique_ptr<QtInputFilter> filter_;
  WindowState state_ = WindowState::Normal;
  BorderStyle border_ = BorderStyle::Sizeable;
  bool terminate_ = false;
  bool closing_ = false;
  std::string title_;
  uint64_t parentWindow_ = 0;
  WindowSize hostSize_;
  bool resizePending_ = false;
  static constexpr int kHostWatchMs = 200;
  QTimer parentWatch_;
};

}  // namespace glimmer
