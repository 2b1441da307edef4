// TAboutWindow: the About box. Created once at program start; the panel's
// About button shows it modally with the package's texts.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;

namespace glimmer {

class Shell;

// The package's texts the About box shows, as UTF-8.
struct AboutTexts {
  std::string Title;
  std::string AboutText;
  std::string Website;
};

class TAboutWindow final : public QDialog {
 public:
  explicit TAboutWindow(Shell& shell, QWidget* parent = nullptr);

  // Shows the box modally with these texts (FormShow), until Close or Esc.
  void ShowModal(const AboutTexts& texts);

  void FormCreate();
  void FormShow(const AboutTexts& texts);
  void btnCloseClick();
  void LinkClick();

 private:
  Shell& shell_;
  std::string website_;
  QLabel* imgIcon_;
  QLabel* title_;
  QScrollArea* scrollBox1_;
  QLabel* text_;
  QLabel* link_;
  QPushButton* btnClose_;
};

}  // namespace glimmer
