/*
 * Lays out the About dialog at hand-set positions with built-in texts, then shows it modally with
 * the package's own. The constructor builds the widgets once and ends with FormCreate, which sets
 * the icons. ShowModal passes the texts to FormShow, centres the box and blocks in exec until it
 * is closed. FormShow also keeps the address in website_, where LinkClick reads it.
 */
#include "config/AboutWindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include "config/ConfigLook.h"
#include "config/ClickLabel.h"
#include "platform/Shell.h"

namespace glimmer {

namespace {

constexpr int kClientWidth = 354;
constexpr int kClientHeight = 211;
constexpr const char* kDesignedText =
    "Glimmerbox Player 1.0\n"
    "A screen saver made with Glimmerbox by Lumenforge.";

}  // namespace

TAboutWindow::TAboutWindow(Shell& shell, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), shell_(shell) {
  setObjectName("AboutWindow");
  setWindowTitle("About");
  setFont(DialogFont());
  setFixedSize(kClientWidth, kClientHeight);
  setModal(true);

  imgIcon_ = new QLabel(this);
  imgIcon_->setObjectName("imgIcon");
  imgIcon_->setGeometry(16, 16, 32, 32);

  title_ = new QLabel("Screen Saver", this);
  title_->setObjectName("Title");
  QFont bold = DialogFont();
  bold.setBold(true);
  bold.setPixelSize(16);
  title_->setFont(bold);
  title_->setGeometry(64, 16, kClientWidth - 64 - 8, 20);

  scrollBox1_ = new QScrollArea(this);
  scrollBox1_->setObjectName("ScrollBox1");
  scrollBox1_->setGeometry(64, 48, 281, 85);
  scrollBox1_->setFrameShape(QFrame::NoFrame);
  scrollBox1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The label takes the width of the viewport, so long text wraps and grows downwards, where it
  // can be scrolled.
  scrollBox1_->setWidgetResizable(true);
  text_ = new QLabel(kDesignedText);
  text_->setObjectName("Text");
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Markup in a package's text is shown as typed instead of being interpreted.
  text_->setTextFormat(Qt::PlainText);
  scrollBox1_->setWidget(text_);

  link_ = new ClickLabel(this, [this] { LinkClick(); });
  link_->setObjectName("Link");
  ShowAsLink(*link_);
  link_->setGeometry(64, 136, 193, 16);

  auto* bevel1 = new QFrame(this);
  bevel1->setObjectName("Bevel1");
  bevel1->setFrameShape(QFrame::HLine);
  bevel1->setFrameShadow(QFrame::Sunken);
  bevel1->setGeometry(8, 164, 337, 2);

  btnClose_ = new QPushButton("Close", this);
  btnClose_->setObjectName("btnClose");
  btnClose_->setGeometry(264, 176, 82, 25);
  btnClose_->setDefault(true);
  connect(btnClose_, &QPushButton::clicked, this, [this] { btnCloseClick(); });

  FormCreate();
}

void TAboutWindow::FormCreate() {
  imgIcon_->setPixmap(ProgramIconPixmap());
  setWindowIcon(ProgramIcon());
}

void TAboutWindow::FormShow(const AboutTexts& texts) {
  // An empty title or text leaves the label as it is: the built-in text, or that of an earlier
  // showing.
  if (!texts.Title.empty()) title_->setText(QString::fromStdString(texts.Title));
  if (!texts.AboutText.empty()) text_->setText(QString::fromStdString(texts.AboutText));
  website_ = texts.Website;
  link_->setText(QString::fromStdString(website_));
  // Without an address the link is hidden, so LinkClick cannot be reached with an empty one.
  link_->setVisible(!website_.empty());
}

void TAboutWindow::ShowModal(const AboutTexts& texts) {
  FormShow(texts);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // On a 1920 x 1080 screen at the origin this gives (1920 - 354) / 2 = 783 and (1080 - 211) / 2
    // = 434.
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }
  btnClose_->setFocus();
  exec();
}

void TAboutWindow::btnCloseClick() { accept(); }

void TAboutWindow::LinkClick() { shell_.OpenUrl(website_); }

}  // namespace glimmer
