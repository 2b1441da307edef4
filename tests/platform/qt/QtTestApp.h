// The one QApplication of the platform_qt test program, made on first use.
#pragma once

#include <QApplication>

namespace glimmer {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "platform_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace glimmer
