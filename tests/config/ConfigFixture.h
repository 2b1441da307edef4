// The configuration mode on fakes: the Qt form (offscreen), TSSWindow, the
// panel and the About window, started from a package written in code.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "AppFixture.h"
#include "app/QtSaverForm.h"
#include "config/AboutWindow.h"
#include "config/CfgBox.h"
#include "package/PhotoSettings.h"

namespace glimmer::testing {

// The tests' application, made by main.
QApplication& TestApp();

// Title "Config Fixture", a banner, no music, website "www.example.org",
// designed-looking defaults.
PackageContent ConfigPackage();

struct ConfigUnderTest {
  // stored, photos: settings written to the store before the panel starts.
  explicit ConfigUnderTest(const PackageContent& content, const SaverSettings* stored = nullptr,
                           std::vector<std::string> args = {"/c"}, const PhotoSettings* photos = nullptr);
  ~ConfigUnderTest();

  template <typename W>
  W* Find(const char* name) const {
    W* w = Form->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void Click(const char* name);
  // The settings as stored, read back from the store.
  SaverSettings Stored();
  FakeTimer& PreviewTimer();
  bool TabVisible(const char* page);

  FakeServices S;
  PumpInvoker Invoker;
  std::string Title = "Config Fixture";
  std::unique_ptr<QtSaverForm> Form;
  std::unique_ptr<TSSWindow> Window;
  TCfgBox* Box = nullptr;
  std::unique_ptr<TAboutWindow> About;
};

}  // namespace glimmer::testing
