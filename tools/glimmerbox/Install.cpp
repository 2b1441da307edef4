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
#include "package/PhotoSettings.h"
#include "package/SaverSettings.h"
#include "package/Windows1252.h"
#include "platform/SqliteRegistryStore.h"

namespace glimmer::tool {
namespace {
namespace fs = std::filesystem;

// Read only for a user who has no ~/.xscreensaver yet, and only when
// GLIMMERBOX_XSCREENSAVER_DEFAULTS is unset or empty.
constexpr const char* kDefaultsFile = "/etc/X11/app-defaults/XScreenSaver";
// The path as it is on the running system. Layout puts DESTDIR in front for writing, while the
// desktop entries name this path without it.
constexpr const char* kSystemHacks = "/usr/libexec/xscreensaver";

constexpr const char* kInstallHelp =
    "Usage: glimmerbox install SAVER [--name NAME] [--system | --store]\n"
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
    "--store    also writes the settings that the saver's author suggested\n"
    "           ('glimmerbox build --pan-zoom N --fill-behind') into the user's\n"
    "           settings store, where the player reads them; a setting the user\n"
    "           has already set keeps its value.\n"
    "--system   (as root) for every user, the way Debian's own hacks are\n"
    "           installed: the saver goes to /usr/libexec/xscreensaver/NAME, its\n"
    "           description (name, title and about text from the package) to\n"
    "           /usr/share/xscreensaver/config/NAME.xml, a screen-saver entry that\n"
    "           runs it with -root to /usr/share/applications/screensavers/\n"
    "           NAME.desktop (mate-screensaver and xfce4-screensaver list it from\n"
    "           there) and the settings entry to /usr/share/applications/\n"
    "           glimmerbox-NAME.desktop. /etc/X11/app-defaults is never written:\n"
    "           the xscreensaver packages manage it. xscreensaver runs a hack only\n"
    "           from a programs: list, so each xscreensaver user lists it in\n"
    "           ~/.xscreensaver ('glimmerbox install SAVER' does that, or the line\n"
    "           NAME --root added by hand). MATE users choose it in\n"
    "           mate-screensaver-preferences (or: gsettings set\n"
    "           org.mate.screensaver themes \"['screensavers-NAME']\" and mode\n"
    "           single). DESTDIR, when set, is put in front of each of these\n"
    "           paths (staged installs).\n"
    "\n"    "Then choose it in xscreensaver-settings, or run it now with\n"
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
    "Exit status: 0 installed, 1 a file could not be read or written or the\n"
    "settings store could not be used, 2 SAVER is not a saver (broken package),\n"
    "64 usage error.\n";

constexpr const char* kUninstallHelp =
    "Usage: glimmerbox uninstall NAME [--system]\n"
    "\n"
    "Undoes 'glimmerbox install': removes the saver's entry from the programs:\n"
    "list of ~/.xscreensaver (every other line stays as it was; the old file is\n"
    "kept as ~/.xscreensaver.bak), the copy in $XDG_DATA_HOME/glimmerbox/savers\n"
    "and the desktop entry. --system undoes a system-wide install (as root):\n"
    "the saver, its description and its two desktop entries go, and so do the\n"
    "folders that this leaves empty, so the tree is as it was before.\n"
    "The user's stored settings of the saver stay ('glimmerbox settings SAVER\n"
    "--reset' forgets them).\n"
    "\n"
    "Exit status: 0 removed, 1 NAME was not installed or a file could not be\n"
    "written, 64 usage error.\n";

// Unset and empty variables look the same to the callers, which treat both as not given.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

fs::path Home() {
  const std::string home = Env("HOME");
  // Without HOME a per-user install has no place to go. The exception is not caught in RunInstall
  // or RunUninstall. A system install does not come here.
  if (home.empty()) throw std::runtime_error("HOME is not set");
  return home;
}

fs::path DataHome() {
  const std::string xdg = Env("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory specification asks; the result
  // would otherwise depend on the current folder.
  return !xdg.empty() && xdg[0] == '/' ? fs::path(xdg) : Home() / ".local" / "share";
}

// Where each piece goes, for one user or for all.
struct Layout {
  fs::path Root;      // DESTDIR for a system install (empty for a user)
  fs::path Saver;     // the installed copy
  fs::path Programs;  // the user's file with the programs list (user only)
  fs::path Desktop;   // the settings entry
  fs::path Theme;        // the screen-saver entry of MATE and Xfce (system only)
  fs::path Description;  // the hack's XML (system only)

  // Install and uninstall both get their paths here, so that uninstall looks where install wrote.
  // Paths that do not apply stay empty, and RunUninstall skips those. The name must have passed
  // NameProblem first, because it is joined to the paths as it is.
  static Layout For(const std::string& name, bool system) {
    Layout l;
    if (system) {
      l.Root = Env("DESTDIR").empty() ? fs::path("/") : fs::path(Env("DESTDIR"));
      // relative_path drops the leading slash, since joining an absolute path would replace Root.
      // With DESTDIR=/tmp/stage and the name show, this gives
      // /tmp/stage/usr/libexec/xscreensaver/show.
      l.Saver = l.Root / fs::path(kSystemHacks).relative_path() / name;
      l.Desktop = l.Root / "usr/share/applications" / ("glimmerbox-" + name + ".desktop");
      l.Theme = l.Root / "usr/share/applications/screensavers" / (name + ".desktop");
      l.Description = l.Root / "usr/share/xscreensaver/config" / (name + ".xml");
    } else {
      l.Saver = DataHome() / "glimmerbox" / "savers" / name;
      l.Programs = Home() / ".xscreensaver";
      l.Desktop = DataHome() / "applications" / ("glimmerbox-" + name + ".desktop");
    }
    return l;
  }
};

std::optional<std::string> NameProblem(const std::string& name) {
  // Refusing a leading dot rules out "." and "..", which would name folders. A leading '-' would
  // be taken for an option when the name is given to uninstall.
  if (name.empty() || name[0] == '.' || name[0] == '-') return "'" + name + "' is not a usable saver name";
  // A slash is not among the permitted characters, so the name stays a single path element. The
  // cast is needed because isalnum is undefined for negative char values.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
      return "'" + name + "' is not a usable saver name (letters, digits, '-', '_' and '.')";
  return std::nullopt;
}

// Makes a default name from the file name: "My Show.scr" becomes "my-show". Only the last
// extension is dropped, so "a.b.scr" becomes "a.b". The result can still be unusable, as with
// "(x).scr", which gives "-x-"; RunInstall therefore checks it with NameProblem and points to
// --name.
std::string NameOf(const fs::path& saver) {
  std::string name;
  for (char c : saver.stem().string()) {
    const auto u = static_cast<unsigned char>(c);
    name += std::isalnum(u) || c == '-' || c == '_' || c == '.' ? static_cast<char>(std::tolower(u)) : '-';
  }
  return name;
}

// Works through the text once, character by character, so the '&' of an entity just written is not
// escaped again: "a<b & c" becomes "a&lt;b &amp; c". Apostrophes can stay, as HackDescription puts
// its attributes in double quotes.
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
    // In an Exec key '%' introduces a field code, so a literal one is doubled: /home/a b/100% is
    // written as "/home/a b/100%%". The surrounding quotes keep the space from splitting the
    // argument.
    out += c == '%' ? std::string("%%") : std::string(1, c);
  }
  return out + "\"";
}

// A desktop entry has one key per line, so a line break in a title would end the value and let the
// rest be read as another key. Each break character becomes a space, so "\r\n" gives two.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' || c == '\r' ? ' ' : c;
  return out;
}

// The menu entry that opens the saver's settings. Never of the Screensaver
// category: the daemons that list savers by it would run the dialog as one.
std::string DesktopEntry(const std::string& title, const fs::path& saver) {
  // The title goes through OneLine and the path through DesktopExecWord. The /c after the path is
  // what opens the settings instead of the show.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + OneLine(title) + "\n"
         "Comment=Settings of the " + OneLine(title) + " screen saver\n"
         "Exec=" + DesktopExecWord(saver.string()) + " /c\n"
         "Icon=preferences-desktop-screensaver\n"
         "Terminal=false\n"
         "Categories=Settings;DesktopSettings;\n";
}

// The entry by which mate-screensaver and xfce4-screensaver list a saver
// (their themes). The category is reserved to those desktops, hence
// OnlyShowIn; they list such entries all the same.
std::string ThemeEntry(const std::string& title, const std::string& name) {
  // This path leaves out DESTDIR, because the entry is read once the files are in their final
  // place. The name needs no quoting: NameProblem has limited it to letters, digits, '-', '_' and
  // '.'.
  const std::string saver = std::string(kSystemHacks) + "/" + name;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + OneLine(title) + "\n"
         "Comment=A Glimmerbox slideshow\n"
         "TryExec=" + saver + "\n"
         "Exec=" + saver + " -root\n"
         "StartupNotify=false\n"
         "Terminal=false\n"
         "Categories=Screensaver;\n"
         "OnlyShowIn=MATE;XFCE;\n";
}

// The file declares UTF-8, so its texts must already be in that encoding; RunInstall converts the
// about text before the call. When that text is empty, the title serves as the description.
std::string HackDescription(const std::string& name, const std::string& title, const std::string& about) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
         "<screensaver name=\"" + XmlEscaped(name) + "\" _label=\"" + XmlEscaped(title) + "\">\n\n"
         "  <command arg=\"--root\"/>\n\n"
         "  <_description>\n" + XmlEscaped(about.empty() ? title : about) +
         "\n\nA Glimmerbox slideshow. Its settings: " + XmlEscaped(name) + " /c\n"
         "  </_description>\n"
         "</screensaver>\n";
}

// The folders above file that are now empty, inside root (never root
// itself): an uninstall takes away the folders its install made.
void RemoveEmptyFolders(const fs::path& file, const fs::path& root) {
  std::error_code ec;
  // Climbs from the file's own folder. For /usr/share/xscreensaver/config/show.xml with root / it
  // tries config, then xscreensaver, then share, and so on.
  for (fs::path dir = file.parent_path();; dir = dir.parent_path()) {
    const fs::path inside = dir.lexically_relative(root);
    // "." means that root has been reached, and a path starting with ".." or an empty one is not
    // below it; the climb ends there.
    if (inside.empty() || inside == "." || *inside.begin() == "..") return;
    // The first folder that still holds something ends the climb, as its parents cannot be empty
    // either. An error ends it as well, silently, since the uninstall itself has been done.
    if (!fs::is_empty(dir, ec) || ec || !fs::remove(dir, ec)) return;
  }
}

void MakeParent(const fs::path& file) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // The error code is tested and not the return value, which is also false when the folder already
  // exists.
  if (ec) throw std::runtime_error("cannot create " + file.parent_path().string() + ": " + ec.message());
}

bool SystemAllowed(bool system) {
  // The effective user decides, so running under sudo is enough. With DESTDIR set the files go to
  // a staging tree, for which root is not required.
  if (!system || ::geteuid() == 0 || !Env("DESTDIR").empty()) return true;
  std::cerr << "glimmerbox: --system installs for every user and needs root (or DESTDIR for a staged install)\n";
  return false;
}

// The author's suggested photo settings: stored with --store where the user
// has none of their own, else only named.
int StoreSuggestions(const Package& pkg, bool store) {
  // Each suggestion is optional, and what counts below is whether it is there, not its value: a
  // pan-zoom of 0 or a fill-behind that is off is still a suggestion.
  const PhotoDefaults suggested = DecodePhotoDefaults(pkg.ExtraData[kPhotoDefaultsText]);
  std::string listed;
  if (suggested.PanZoom) listed += std::string(kPanZoomName) + " " + std::to_string(*suggested.PanZoom);
  if (suggested.FillBehind)
    listed += (listed.empty() ? "" : ", ") + std::string(kFillBehindName) + (*suggested.FillBehind ? " on" : " off");
  if (!store) {
    // Without --store nothing is written to the settings store; the user only learns what is
    // suggested and how to store it.
    if (!suggested.Empty())
      std::cout << "The saver suggests " << listed << "; 'glimmerbox install --store SAVER' stores that.\n";
    return 0;
  }
  if (suggested.Empty()) {
    std::cout << "  stored       nothing: the saver suggests no settings\n";
    return 0;
  }
  try {
    SqliteRegistryStore registry;
    // Returns the names that were written. The key is made from the package's own title, not from
    // the name chosen for the install.
    const std::vector<std::string> written = StoreMissingPhotoSettings(registry, SettingsKey(pkg.Title()), suggested);
    std::string names;
    for (const std::string& n : written) names += (names.empty() ? "" : ", ") + n;
    const size_t offered = (suggested.PanZoom ? 1 : 0) + (suggested.FillBehind ? 1 : 0);
    // Fewer names written than offered means that the user already had a value of their own. With
    // two suggestions and one already set, one is written and the message says that the user's
    // values were kept.
    std::cout << "  stored       " << (names.empty() ? "nothing" : names) << " of the saver's suggestions (" << listed
              << ")" << (written.size() < offered ? "; the user's own values kept" : "") << "\n";
  } catch (const RegistryError& e) {
    // The saver's files are already in place at this point and stay there; only the exit status
    // tells that this last step failed.
    std::cerr << "glimmerbox install: the saver is installed, but its settings were not stored: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// Checks arguments and rights, reads everything needed, then writes the saver, its listing and the
// settings entry, and deals with the suggestions last.
int RunInstall(const std::vector<std::string>& args) {
  constexpr const char* kName = "install";
  std::vector<std::string> positional;
  std::string name;
  bool system = false;
  bool store = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << kInstallHelp;
      return 0;
    }
    if (a == "--system") {
      system = true;
    } else if (a == "--store") {
      store = true;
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
  if (system && store) return UsageError(kName, "--store writes one user's settings; it does not go with --system");
  const fs::path source = positional[0];
  // The default is filled in before the check, so a derived name and one given with --name have to
  // meet the same rules.
  if (name.empty()) name = NameOf(source);
  if (auto problem = NameProblem(name)) return UsageError(kName, *problem + "; choose one with --name");
  if (!SystemAllowed(system)) return 1;

  int status = 0;
  // When OpenSaver returns nothing, it has set status to the exit status to return.
  const std::optional<Package> pkg = OpenSaver(kName, source.string(), status);
  if (!pkg) return status;
  const std::string title = SaverTitle(*pkg, name);
  // The whole file is held in memory before the first write, so SAVER may even be the copy that is
  // already installed.
  const std::optional<std::string> bytes = ReadWholeFile(source.string());
  if (!bytes) throw std::runtime_error("cannot read " + source.string());

  const Layout layout = Layout::For(name, system);
  // The list is prepared first: a settings file that cannot be read stops
  // the install before anything is written.
  std::optional<std::string> list;
  bool fromDefaults = false;
  if (!system) {
    list = ReadWholeFile(layout.Programs.string());
    // Remembered for the message at the end, because list is filled from the defaults just below.
    fromDefaults = !list;
    if (!list) {
      const std::string defaultsPath = Env("GLIMMERBOX_XSCREENSAVER_DEFAULTS").empty()
                                           ? std::string(kDefaultsFile)
                                           : Env("GLIMMERBOX_XSCREENSAVER_DEFAULTS");
      const std::optional<std::string> defaults = ReadWholeFile(defaultsPath);
      // With no readable defaults either, the list starts empty, and AddProgram gets an empty text
      // to add the entry to.
      list = defaults ? ProgramsFromDefaults(*defaults) : std::string();
    }
  }

  MakeParent(layout.Saver);
  // The mode makes the copy executable, as the daemons run it directly. It is written before the
  // list and the menu entry, so neither names a saver that is not there yet.
  WriteFileAtomically(layout.Saver.string(), *bytes, 0755, false);
  std::cout << "installed " << title << " as " << name << ":\n  saver        " << layout.Saver.string() << "\n";
  if (system) {
    MakeParent(layout.Description);
    WriteFileAtomically(layout.Description.string(),
                        HackDescription(name, title, Windows1252ToUtf8(pkg->AboutText())), 0644, false);
    std::cout << "  description  " << layout.Description.string() << "\n";
    MakeParent(layout.Theme);
    WriteFileAtomically(layout.Theme.string(), ThemeEntry(title, name), 0644, false);
    std::cout << "  screen saver " << layout.Theme.string() << "\n";
  } else if (HasProgram(*list, layout.Saver.string())) {
    std::cout << "  listed       " << layout.Programs.string() << " (already)\n";
  } else {
    MakeParent(layout.Programs);
    WriteFileAtomically(layout.Programs.string(),
                        AddProgram(*list, ProgramLine(title, ShellWord(layout.Saver.string()) + " --root"), "programs"),
                        0644, true);
    std::cout << "  listed       " << layout.Programs.string()
              << (fromDefaults ? " (new, from the system's list)" : " (old one kept as .bak)") << "\n";
  }
  MakeParent(layout.Desktop);
  // For a system install the entry gets the final path, without DESTDIR, although the file itself
  // is written below it.
  WriteFileAtomically(layout.Desktop.string(),
                      DesktopEntry(title, system ? fs::path(kSystemHacks) / name : layout.Saver), 0644, false);
  std::cout << "  settings     " << layout.Desktop.string() << "\n";
  if (system) {
    std::cout << "xscreensaver users list it in ~/.xscreensaver with 'glimmerbox install SAVER', or by\n"
                 "adding the line '" << name << " --root' to its programs:\n";
  }
  // --store and --system were refused together at the start, so a system install at most prints
  // the suggestions here.
  return StoreSuggestions(*pkg, store);
}

// Takes back whatever pieces of an install it finds and succeeds if there was at least one, so an
// install that stopped halfway can be removed too.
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
  // The same rule as in RunInstall. It matters more here, because the name becomes part of paths
  // that are deleted.
  if (auto problem = NameProblem(name)) return UsageError(kName, *problem);
  if (!SystemAllowed(system)) return 1;

  const Layout layout = Layout::For(name, system);
  bool found = false;
  if (!system) {
    if (const std::optional<std::string> list = ReadWholeFile(layout.Programs.string())) {
      // RemoveProgram gives no value when the list has no entry for this saver; the file and its
      // backup are then left as they are. The entry goes before the copy it points to.
      if (const std::optional<std::string> edited = RemoveProgram(*list, layout.Saver.string())) {
        WriteFileAtomically(layout.Programs.string(), *edited, 0644, true);
        std::cout << "removed from " << layout.Programs.string() << " (old one kept as .bak)\n";
        found = true;
      }
    }
  }
  for (const fs::path& file : {layout.Saver, layout.Desktop, layout.Theme, layout.Description}) {
    std::error_code ec;
    // remove returns false both for a missing file and for a failure, and only the failure sets
    // ec. A missing piece is therefore passed over, while a failure ends the command with an
    // exception. Theme and Description are empty for a user's install and are skipped.
    if (!file.empty() && fs::remove(file, ec)) {
      std::cout << "removed " << file.string() << "\n";
      found = true;
      // Only for a system install: Root is empty in a user's layout, so there would be no limit
      // for the climb.
      if (system) RemoveEmptyFolders(file, layout.Root);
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

// Both handlers have internal linkage and are reached through these two objects, which are
// constructed at program start.
const CommandRegistrar kInstall("install", "make a saver available to the screen-saver daemons", RunInstall);
const CommandRegistrar kUninstall("uninstall", "remove a saver installed with 'install'", RunUninstall);

}  // namespace
}  // namespace glimmer::tool
