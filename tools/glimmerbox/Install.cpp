// glimmerbox install / uninstall: a saver made available to the user's
// screen-saver daemon (xscreensaver), or with --system to every user's, the
// way the daemon's own hacks are installed.
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "AtomicFile.h"
#include "Command.h"
#include "ProgramsList.h"
#include "SaverFile.h"
#include "package/Windows1252.h"

namespace glimmer::tool {
namespace {
namespace fs = std::filesystem;

constexpr const char* kDefaultsFile = "/etc/X11/app-defaults/XScreenSaver";

constexpr const char* kInstallHelp =
    "Usage: glimmerbox install SAVER [--name NAME] [--system]\n"
    "\n"
    "Makes the saver file SAVER available to the screen-saver daemon:\n"
    "  1. copies it to $XDG_DATA_HOME/glimmerbox/savers/NAME\n"
    "     ($XDG_DATA_HOME is ~/.local/share when unset);\n"
    "  2. adds it as the first entry of the programs: list of ~/.xscreensaver,\n"
    "     run with --root; every other line of the file stays as it was. The\n"
    "     old file is kept as ~/.xscreensaver.bak and the new one replaces it\n"
    "     in one step. Without a ~/.xscreensaver, the list starts from the\n"
    "     system's defaults (/etc/X11/app-defaults/XScreenSaver, or the file\n"
    "     GLIMMERBOX_XSCREENSAVER_DEFAULTS names), so that the other savers\n"
    "     stay listed;\n"
    "  3. writes a desktop entry, $XDG_DATA_HOME/applications/glimmerbox-NAME.desktop,\n"
    "     that opens the saver's settings (SAVER /c) from the application menu.\n"
    "NAME is SAVER's file name without its extension, in lower case, unless\n"
    "--name gives one (letters, digits, '-', '_' and '.').\n"
    "\n"
    "--system   (as root) for every user: the saver goes to\n"
    "           /usr/libexec/xscreensaver/NAME, its description (name, title and\n"
    "           about text from the package) to /usr/share/xscreensaver/config/\n"
    "           NAME.xml, so that xscreensaver-settings lists it with its title,\n"
    "           the entry to the *programs: list of /etc/X11/app-defaults/XScreenSaver\n"
    "           and the desktop entry to /usr/share/applications. DESTDIR, when\n"
    "           set, is put in front of each of these paths (staged installs).\n"
    "\n"
    "Then choose it in xscreensaver-settings, or run it now with\n"
    "  xscreensaver-command -select N    (N: its place in the list, from 1)\n"
    "The daemon starts it in its own window, one copy per monitor, and ends it\n"
    "with SIGTERM; input, locking and the password stay the daemon's.\n"
    "\n"
    "xsecurelock runs the program named by XSECURELOCK_SAVER in each monitor's\n"
    "window; point it at the installed copy:\n"
    "  XSECURELOCK_SAVER=$HOME/.local/share/glimmerbox/savers/NAME xsecurelock\n"
    "\n"
    "The saver itself takes -root, -window-id ID and the XSCREENSAVER_WINDOW\n"
    "variable that these daemons use. 'glimmerbox uninstall NAME' undoes each\n"
    "step; 'glimmerbox settings SAVER' shows and changes its settings.\n"
    "\n"
    "Exit status: 0 installed, 1 a file could not be read or written, 2 SAVER\n"
    "is not a saver (broken package), 64 usage error.\n";

constexpr const char* kUninstallHelp =
    "Usage: glimmerbox uninstall NAME [--system]\n"
    "\n"
    "Undoes 'glimmerbox install': removes the saver's entry from the programs:\n"
    "list of ~/.xscreensaver (every other line stays as it was; the old file is\n"
    "kept as ~/.xscreensaver.bak), the copy in $XDG_DATA_HOME/glimmerbox/savers\n"
    "and the desktop entry. --system undoes a system-wide install (as root).\n"
    "The user's stored settings of the saver stay ('glimmerbox settings SAVER\n"
    "--reset' forgets them).\n"
    "\n"
    "Exit status: 0 removed, 1 NAME was not installed or a file could not be\n"
    "written, 64 usage error.\n";

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

fs::path Home() {
  const std::string home = Env("HOME");
  if (home.empty()) throw std::runtime_error("HOME is not set");
  return home;
}

fs::path DataHome() {
  const std::string xdg = Env("XDG_DATA_HOME");
  return !xdg.empty() && xdg[0] == '/' ? fs::path(xdg) : Home() / ".local" / "share";
}

// Where each piece goes, for one user or for all.
struct Layout {
  fs::path Saver;     // the installed copy
  fs::path Programs;  // the file with the programs list
  std::string Resource;
  fs::path Desktop;
  fs::path Description;  // the hack's XML (system only)
  std::string Command;   // how the list runs the copy

  static Layout For(const std::string& name, bool system) {
    Layout l;
    if (system) {
      const fs::path root = Env("DESTDIR").empty() ? fs::path("/") : fs::path(Env("DESTDIR"));
      l.Saver = root / "usr/libexec/xscreensaver" / name;
      l.Programs = root / "etc/X11/app-defaults/XScreenSaver";
      l.Resource = "*programs";
      l.Desktop = root / "usr/share/applications" / ("glimmerbox-" + name + ".desktop");
      l.Description = root / "usr/share/xscreensaver/config" / (name + ".xml");
      l.Command = name;  // the daemon puts its hacks folder first on PATH
    } else {
      l.Saver = DataHome() / "glimmerbox" / "savers" / name;
      l.Programs = Home() / ".xscreensaver";
      l.Resource = "programs";
      l.Desktop = DataHome() / "applications" / ("glimmerbox-" + name + ".desktop");
      l.Command = ShellWord(l.Saver.string());
    }
    return l;
  }
};

std::optional<std::string> NameProblem(const std::string& name) {
  if (name.empty() || name[0] == '.' || name[0] == '-') return "'" + name + "' is not a usable saver name";
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
      return "'" + name + "' is not a usable saver name (letters, digits, '-', '_' and '.')";
  return std::nullopt;
}

std::string NameOf(const fs::path& saver) {
  std::string name;
  for (char c : saver.stem().string()) {
    const auto u = static_cast<unsigned char>(c);
    name += std::isalnum(u) || c == '-' || c == '_' || c == '.' ? static_cast<char>(std::tolower(u)) : '-';
  }
  return name;
}

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of a desktop entry's Exec key.
std::string DesktopExecWord(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += "\\\\";
    out += c == '%' ? std::string("%%") : std::string(1, c);
  }
  return out + "\"";
}

std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' || c == '\r' ? ' ' : c;
  return out;
}

std::string DesktopEntry(const std::string& title, const fs::path& saver) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + OneLine(title) + "\n"
         "Comment=Settings of the " + OneLine(title) + " screen saver\n"
         "Exec=" + DesktopExecWord(saver.string()) + " /c\n"
         "Icon=preferences-desktop-screensaver\n"
         "Terminal=false\n"
         "Categories=Settings;DesktopSettings;Screensaver;\n";
}

std::string HackDescription(const std::string& name, const std::string& title, const std::string& about) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
         "<screensaver name=\"" + XmlEscaped(name) + "\" _label=\"" + XmlEscaped(title) + "\">\n\n"
         "  <command arg=\"--root\"/>\n\n"
         "  <_description>\n" + XmlEscaped(about.empty() ? title : about) +
         "\n\nA Glimmerbox slideshow. Its settings: " + XmlEscaped(name) + " /c\n"
         "  </_description>\n"
         "</screensaver>\n";
}

void MakeParent(const fs::path& file) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) throw std::runtime_error("cannot create " + file.parent_path().string() + ": " + ec.message());
}

bool SystemAllowed(bool system) {
  if (!system || ::geteuid() == 0 || !Env("DESTDIR").empty()) return true;
  std::cerr << "glimmerbox: --system installs for every user and needs root (or DESTDIR for a staged install)\n";
  return false;
}

int RunInstall(const std::vector<std::string>& args) {
  constexpr const char* kName = "install";
  std::vector<std::string> positional;
  std::string name;
  bool system = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << kInstallHelp;
      return 0;
    }
    if (a == "--system") {
      system = true;
    } else if (a == "--name") {
      if (i + 1 >= args.size()) return UsageError(kName, "--name needs a value");
      name = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return UsageError(kName, "unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 1) return UsageError(kName, "expected one SAVER file");
  const fs::path source = positional[0];
  if (name.empty()) name = NameOf(source);
  if (auto problem = NameProblem(name)) return UsageError(kName, *problem + "; choose one with --name");
  if (!SystemAllowed(system)) return 1;

  int status = 0;
  const std::optional<Package> pkg = OpenSaver(kName, source.string(), status);
  if (!pkg) return status;
  const std::string title = SaverTitle(*pkg, name);
  const std::optional<std::string> bytes = ReadWholeFile(source.string());
  if (!bytes) throw std::runtime_error("cannot read " + source.string());

  const Layout layout = Layout::For(name, system);
  // The list is prepared first: a settings file that cannot be read stops
  // the install before anything is written.
  std::optional<std::string> list = ReadWholeFile(layout.Programs.string());
  const bool fromDefaults = !list && !system;
  if (!list) {
    const std::string defaultsPath = Env("GLIMMERBOX_XSCREENSAVER_DEFAULTS").empty()
                                         ? std::string(kDefaultsFile)
                                         : Env("GLIMMERBOX_XSCREENSAVER_DEFAULTS");
    const std::optional<std::string> defaults = system ? std::nullopt : ReadWholeFile(defaultsPath);
    list = defaults ? ProgramsFromDefaults(*defaults) : std::string();
  }
  const std::string program = system ? name : layout.Saver.string();

  MakeParent(layout.Saver);
  WriteFileAtomically(layout.Saver.string(), *bytes, 0755, false);
  std::cout << "installed " << title << " as " << name << ":\n  saver        " << layout.Saver.string() << "\n";
  if (system) {
    MakeParent(layout.Description);
    WriteFileAtomically(layout.Description.string(),
                        HackDescription(name, title, Windows1252ToUtf8(pkg->AboutText())), 0644, false);
    std::cout << "  description  " << layout.Description.string() << "\n";
  }
  if (HasProgram(*list, program)) {
    std::cout << "  listed       " << layout.Programs.string() << " (already)\n";
  } else {
    MakeParent(layout.Programs);
    WriteFileAtomically(layout.Programs.string(), AddProgram(*list, ProgramLine(title, layout.Command + " --root"), layout.Resource),
                        0644, true);
    std::cout << "  listed       " << layout.Programs.string()
              << (fromDefaults ? " (new, from the system's list)" : " (old one kept as .bak)") << "\n";
  }
  MakeParent(layout.Desktop);
  WriteFileAtomically(layout.Desktop.string(), DesktopEntry(title, system ? fs::path("/usr/libexec/xscreensaver") / name : layout.Saver),
                      0644, false);
  std::cout << "  settings     " << layout.Desktop.string() << "\n";
  return 0;
}

int RunUninstall(const std::vector<std::string>& args) {
  constexpr const char* kName = "uninstall";
  std::vector<std::string> positional;
  bool system = false;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kUninstallHelp;
      return 0;
    }
    if (a == "--system") {
      system = true;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError(kName, "unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 1) return UsageError(kName, "expected one NAME");
  const std::string name = positional[0];
  if (auto problem = NameProblem(name)) return UsageError(kName, *problem);
  if (!SystemAllowed(system)) return 1;

  const Layout layout = Layout::For(name, system);
  bool found = false;
  if (const std::optional<std::string> list = ReadWholeFile(layout.Programs.string())) {
    if (const std::optional<std::string> edited = RemoveProgram(*list, system ? name : layout.Saver.string())) {
      WriteFileAtomically(layout.Programs.string(), *edited, 0644, true);
      std::cout << "removed from " << layout.Programs.string() << " (old one kept as .bak)\n";
      found = true;
    }
  }
  for (const fs::path& file : {layout.Saver, layout.Desktop, layout.Description}) {
    std::error_code ec;
    if (!file.empty() && fs::remove(file, ec)) {
      std::cout << "removed " << file.string() << "\n";
      found = true;
    } else if (ec) {
      throw std::runtime_error("cannot remove " + file.string() + ": " + ec.message());
    }
  }
  if (!found) {
    std::cerr << "glimmerbox uninstall: " << name << " is not installed" << (system ? " for every user" : "") << "\n";
    return 1;
  }
  return 0;
}

const CommandRegistrar kInstall("install", "make a saver available to the screen-saver daemon (xscreensaver)", RunInstall);
const CommandRegistrar kUninstall("uninstall", "remove a saver installed with 'install'", RunUninstall);

}  // namespace
}  // namespace glimmer::tool
