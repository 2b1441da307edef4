// glimmerbox install / uninstall against a scratch HOME: the xscreensaver
// settings file keeps every byte but the one entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "ProgramsList.h"
#include "package/Fixtures.h"
#include "package/PackageWriter.h"
#include "tools/ToolRunner.h"

namespace glimmer {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::Tool;
using tool::AddProgram;
using tool::HasProgram;
using tool::ProgramLine;
using tool::RemoveProgram;

// Reads the file as raw bytes, so the comparisons below also see tabs, blanks, line ends and
// non-ASCII bytes exactly as they are on disk.
std::string Text(const std::string& path) {
  const std::vector<uint8_t> b = test::ReadBytes(path);
  return std::string(b.begin(), b.end());
}
void Write(const std::string& path, const std::string& text) { test::WriteBytes(path, test::Bytes(text)); }

// A user's file as xscreensaver writes it: settings around the list,
// disabled and visual-tagged entries, a last line without continuation.
const std::string kUserFile =
    "# XScreenSaver Preferences File\n"
    "timeout:\t0:10:00\n"
    "mode:\t\trandom\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "  \"Old Show\"  '/home/u/my savers/old' --root  \\n\\\n"
    "\t\t\t\tattraction --root\t\t\t    \\n\n"
    "\n"
    "pointerHysteresis:\t10\n";

// Lines of b that are not in a, in order (a is a subsequence of b).
std::vector<std::string> AddedLines(const std::string& a, const std::string& b) {
  std::vector<std::string> la, lb, added;
  // getline strips the newline, so a missing newline at the very end of either text does not show
  // up here. The tests that need byte equality compare whole files instead.
  std::stringstream sa(a), sb(b);
  for (std::string l; std::getline(sa, l);) la.push_back(l);
  for (std::string l; std::getline(sb, l);) lb.push_back(l);
  // i is the next line of a still waiting for its match. A line of b equal to la[i] uses it up;
  // anything else counts as added. With a = {x, y} and b = {x, n, y}, added is {n} and i ends at
  // 2. Had y been altered, i would stay at 1 and the check after the loop would fail.
  size_t i = 0;
  for (const std::string& l : lb) {
    if (i < la.size() && la[i] == l) {
      ++i;
    } else {
      added.push_back(l);
    }
  }
  EXPECT_EQ(i, la.size()) << "a line of the original was changed or lost";
  return added;
}

TEST(ProgramsList, AddAndRemoveTouchOnlyTheOneEntry) {
  const std::string line = ProgramLine("My \"Show\"", "/home/u/.local/share/glimmerbox/savers/show --root");
  const std::string added = AddProgram(kUserFile, line, "programs");
  // The line from ProgramLine has no newline at its end, which is why it can equal one element of
  // the split result.
  EXPECT_EQ(AddedLines(kUserFile, added), std::vector<std::string>{line});
  EXPECT_NE(line.find("\"My Show\""), std::string::npos) << "quotes in the label must not end it early";
  EXPECT_TRUE(HasProgram(added, "/home/u/.local/share/glimmerbox/savers/show"));
  EXPECT_FALSE(HasProgram(kUserFile, "/home/u/.local/share/glimmerbox/savers/show"));
  // HasProgram is asked for the bare program path. Quotes, label, visual prefix and arguments in
  // the file must not keep it from matching.
  EXPECT_TRUE(HasProgram(kUserFile, "/home/u/my savers/old")) << "single-quoted paths with blanks";
  EXPECT_TRUE(HasProgram(kUserFile, "superquadrics")) << "behind a dash and a visual";
  EXPECT_EQ(RemoveProgram(added, "/home/u/.local/share/glimmerbox/savers/show"), kUserFile);
  // nullopt means that no entry matched. That keeps "nothing to remove" apart from an edit that
  // returned text.
  EXPECT_EQ(RemoveProgram(kUserFile, "/nowhere"), std::nullopt);
}

TEST(ProgramsList, RemovingTheLastEntryEndsTheValueOnTheOneBefore) {
  // attraction is the last entry and the one without a trailing backslash. Once it is gone, the
  // entry before must lose its own backslash, or the value would run on into the blank line that
  // follows.
  const std::optional<std::string> edited = RemoveProgram(kUserFile, "attraction");
  ASSERT_TRUE(edited);
  EXPECT_NE(edited->find("'/home/u/my savers/old' --root  \\n\n\npointerHysteresis"), std::string::npos) << *edited;
  EXPECT_FALSE(HasProgram(*edited, "attraction"));
}

// Files whose list is not the usual multi-line block.
TEST(ProgramsList, OddShapesStillGetOneValidEntry) {
  struct Case {
    const char* name;
    std::string file;
    std::string expected;
  };
  // An empty label gives an entry without a quoted name, so the expected texts hold only the
  // command.
  const std::string line = ProgramLine("", "show --root");
  // Where the new entry ends up last, its expected text stops at the \n marker with no backslash
  // after it; where maze follows, the whole line is used. A one-line list gets the new entry after
  // the old one, a multi-line block gets it in front. The last case also shows that "programs:"
  // inside a comment line is not taken for the list, and that a leading star is accepted.
  const Case cases[] = {
      {"no list at all", "mode:\tone\n", "mode:\tone\nprograms:\t\t\t\t\t\t\t\t      \\\n\t\t\t\tshow --root\t\t\t    \\n\n"},
      {"no final newline", "mode:\tone", "mode:\tone\nprograms:\t\t\t\t\t\t\t\t      \\\n\t\t\t\tshow --root\t\t\t    \\n\n"},
      {"one-line list", "programs: maze --root\nx: 1\n", "programs: maze --root \\n\\\n\t\t\t\tshow --root\t\t\t    \\n\nx: 1\n"},
      {"empty list", "programs:\nx: 1\n", "programs:\t\\\n\t\t\t\tshow --root\t\t\t    \\n\nx: 1\n"},
      {"app-defaults spelling", "! comment programs: no\n*programs:\t\\\n\tmaze --root \\n\n",
       "! comment programs: no\n*programs:\t\\\n" + line + "\n\tmaze --root \\n\n"},
  };
  for (const Case& c : cases) {
    const std::string added = AddProgram(c.file, line, "programs");
    EXPECT_EQ(added, c.expected) << c.name;
    EXPECT_TRUE(HasProgram(added, "show")) << c.name;
  }
}

// Gives each test its own scratch HOME, data and config folders, system defaults file and one
// small saver. SetUp points the environment there before any tool runs, so install and uninstall
// work on the scratch paths and not on the home of whoever runs the tests.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& e : Env()) env_.Set(e);
    // Only HOME itself is made here. The data and config folders are left out on purpose of the
    // listings below: a test can tell from their presence whether the tool wrote anything.
    fs::create_directories(home_);
    // The saver stores its title in a single-byte code page, while the tests look for the two
    // UTF-8 bytes C3 A9, so the conversion is covered too. The angle brackets here and the
    // ampersand below must come out escaped in the XML of a system install.
    content_.ExtraData[kTitleText] = "Caf\xE9 <Show>";  // Windows-1252
    content_.ExtraData[kAboutTextText] = "Pictures & music";
    test::WriteSaverFile(saver_, content_);
    // The timeout and fade settings surround the list so that a test can tell whether just the
    // list is taken over from the defaults.
    Write(defaults_, "! system defaults\n*timeout: 0:10:00\n*programs:\t\\\n\t\tmaze --root\t\\n\\\n\t\tattraction --root\t\\n\n*fade: True\n");
  }
  std::vector<std::string> Env() const {
    return {"HOME=" + home_, "XDG_DATA_HOME=" + home_ + "/data", "XDG_CONFIG_HOME=" + home_ + "/config",
            "GLIMMERBOX_XSCREENSAVER_DEFAULTS=" + defaults_};
  }
  // Path of the copy made by a user install. Its last part, cafe-show, is also the name that
  // uninstall takes and that the .desktop file name contains.
  std::string Installed() const { return home_ + "/data/glimmerbox/savers/cafe-show"; }

  // Members are initialized in the order of declaration. dir_ has to come before the paths built
  // from it, and home_ before settings_.
  ScratchDir dir_;
  std::string home_ = dir_.File("home");
  std::string saver_ = dir_.File("Cafe Show.scr");
  std::string defaults_ = dir_.File("XScreenSaver");
  std::string settings_ = home_ + "/.xscreensaver";
  PackageContent content_;
  test::ScopedEnv env_;
};

TEST_F(InstallTest, InstallAddsOneEntryAndUninstallRestoresTheFile) {
  Write(settings_, kUserFile);
  // A restrictive mode set before the install makes the later mode check meaningful: a settings
  // file written anew with default permissions would fail it.
  chmod(settings_.c_str(), 0600);
  const test::Result r = Tool(dir_, {"install", saver_});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string after = Text(settings_);
  const std::vector<std::string> added = AddedLines(kUserFile, after);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_NE(added[0].find("\"Caf\xC3\xA9 <Show>\"  " + Installed() + " --root"), std::string::npos) << added[0];
  // The backup holds the text from before the edit, not the edited one.
  EXPECT_EQ(Text(settings_ + ".bak"), kUserFile);
  struct stat st {};
  ASSERT_EQ(stat(settings_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file keeps its mode";
  EXPECT_EQ(test::ReadBytes(Installed()), test::ReadBytes(saver_));
  ASSERT_EQ(stat(Installed().c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  const std::string desktop = Text(home_ + "/data/applications/glimmerbox-cafe-show.desktop");
  // The launcher in the application menu starts the saver with /c, while the xscreensaver entry
  // above uses --root.
  EXPECT_NE(desktop.find("Exec=\"" + Installed() + "\" /c\n"), std::string::npos) << desktop;

  // Installing again adds nothing.
  ASSERT_EQ(Tool(dir_, {"install", saver_}).code, 0);
  // Comparing with the text after the first install shows that a repeated install neither doubles
  // the entry nor moves it.
  EXPECT_EQ(Text(settings_), after);

  const test::Result u = Tool(dir_, {"uninstall", "cafe-show"});
  ASSERT_EQ(u.code, 0) << u.err;
  EXPECT_EQ(Text(settings_), kUserFile);
  EXPECT_FALSE(fs::exists(Installed()));
  EXPECT_FALSE(fs::exists(home_ + "/data/applications/glimmerbox-cafe-show.desktop"));
  // With nothing left to remove, uninstall reports failure with status 1.
  EXPECT_EQ(Tool(dir_, {"uninstall", "cafe-show"}).code, 1);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(home_)) names.insert(entry.path().filename().string());
  // The exact set matters: the backup and the data folder may stay after uninstall, but any
  // further name in HOME fails the test.
  EXPECT_EQ(names, (std::set<std::string>{".xscreensaver", ".xscreensaver.bak", "data"})) << "a temporary file was left";
}

TEST_F(InstallTest, WithoutASettingsFileTheListStartsFromTheSystemDefaults) {
  ASSERT_EQ(Tool(dir_, {"install", saver_, "--name", "show"}).code, 0);
  // --name changes the file name, while the label still comes from the saver's title. Of the
  // defaults only the list arrives: the star before programs is gone, timeout and fade are absent,
  // and the new entry stands in front of maze and attraction.
  EXPECT_EQ(Text(settings_), "programs:\t\\\n" + ProgramLine("Caf\xC3\xA9 <Show>", home_ + "/data/glimmerbox/savers/show --root") +
                                 "\n\t\tmaze --root\t\\n\\\n\t\tattraction --root\t\\n\n");
}

TEST_F(InstallTest, ABrokenSaverOrBadNameWritesNothing) {
  Write(dir_.File("junk.scr"), "not a saver at all, just some bytes");
  EXPECT_EQ(Tool(dir_, {"install", dir_.File("junk.scr")}).code, 2);
  // A name becomes part of a path, so one with a slash is refused as a usage error, status 64.
  // "../evil" would otherwise lead out of the savers folder.
  EXPECT_EQ(Tool(dir_, {"install", saver_, "--name", "../evil"}).code, 64);
  EXPECT_EQ(Tool(dir_, {"uninstall", "a/b"}).code, 64);
  EXPECT_FALSE(fs::exists(settings_));
  // Checked after all three runs: even the data folder must not exist, so refusal has to come
  // before any directory is made.
  EXPECT_FALSE(fs::exists(home_ + "/data"));
}

// Every entry under root: its kind, mode, link target or bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    struct stat st {};
    // lstat describes a link itself; stat would report the mode of its target and hide a link that
    // was replaced by a file.
    lstat(e.path().c_str(), &st);
    std::string what = std::to_string(st.st_mode) + ":";
    // The link test has to come first, because is_regular_file follows links and would record the
    // target's bytes instead of the link. Directories match neither branch and are recorded by
    // mode alone.
    if (e.is_symlink()) {
      what += "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      what += Text(e.path().string());
    }
    tree[rel] = what;
  }
  return tree;
}

void ExpectValidDesktopEntry(const ScratchDir& dir, const std::string& path) {
  // There is no skip here: the validator must be installed for the tests that call this. Both the
  // exit status and the absence of "error:" in its output are required.
  const test::Result v = test::Run(dir, "desktop-file-validate", {path});
  EXPECT_EQ(v.code, 0) << path << " (desktop-file-validate comes with scripts/setup):\n" << v.out << v.err;
  EXPECT_EQ(v.out.find("error:"), std::string::npos) << v.out;
}

// A system install into a staged root, on an empty root and on one laid out
// as Debian's xscreensaver leaves it (the app-defaults file a symlink its
// packages manage): Debian's places, nothing under /etc written, and
// uninstall gives back the tree as it was, byte for byte.
TEST_F(InstallTest, SystemInstallTheDebianWayAndUninstallRestoresTheTree) {
  struct Case {
    const char* name;
    bool debianTree;
  };
  // Each case gets its own root folder, so what the first one leaves behind cannot reach the
  // second.
  for (const Case c : {Case{"empty root", false}, Case{"Debian's xscreensaver tree", true}}) {
    SCOPED_TRACE(c.name);
    const std::string dest = dir_.File(std::string("root-") + (c.debianTree ? "debian" : "empty"));
    fs::create_directories(dest);
    if (c.debianTree) {
      fs::create_directories(dest + "/etc/X11/app-defaults");
      Write(dest + "/etc/X11/app-defaults/XScreenSaver-nogl", "*programs:\t\\\n\t\tmaze --root\t\\n\n");
      // The target is relative, so the link resolves inside the staged root and not in the real
      // /etc of the machine.
      fs::create_symlink("XScreenSaver-nogl", dest + "/etc/X11/app-defaults/XScreenSaver");
      fs::create_directories(dest + "/usr/libexec/xscreensaver");
      // The literal is split after \x7f because E is a hex digit and would otherwise be read as
      // part of the escape.
      Write(dest + "/usr/libexec/xscreensaver/maze", "\x7f" "ELF maze");
      fs::create_directories(dest + "/usr/share/xscreensaver/config");
      Write(dest + "/usr/share/xscreensaver/config/maze.xml", "<screensaver name=\"maze\"/>\n");
      fs::create_directories(dest + "/usr/share/applications/screensavers");
      Write(dest + "/usr/share/applications/screensavers/mate-popsquares.desktop", "[Desktop Entry]\n");
    }
    // Has to be taken after the Debian files are laid out and before the install, since it is the
    // state uninstall must return to.
    const std::map<std::string, std::string> before = Snapshot(dest);
    env_.Set("DESTDIR=" + dest + "/");  // as make passes it, with the slash

    const test::Result r = Tool(dir_, {"install", "--system", saver_});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::ReadBytes(dest + "/usr/libexec/xscreensaver/cafe-show"), test::ReadBytes(saver_));
    const std::string xml = Text(dest + "/usr/share/xscreensaver/config/cafe-show.xml");
    EXPECT_NE(xml.find("<screensaver name=\"cafe-show\" _label=\"Caf\xC3\xA9 &lt;Show&gt;\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Pictures &amp; music"), std::string::npos) << xml;
    const std::string theme = dest + "/usr/share/applications/screensavers/cafe-show.desktop";
    // Paths inside the written files leave out DESTDIR, because they must hold once the staged
    // tree has become the real root.
    EXPECT_NE(Text(theme).find("\nExec=/usr/libexec/xscreensaver/cafe-show -root\n"), std::string::npos) << Text(theme);
    EXPECT_NE(Text(theme).find("\nCategories=Screensaver;\n"), std::string::npos) << Text(theme);
    ExpectValidDesktopEntry(dir_, theme);
    const std::string launcher = dest + "/usr/share/applications/glimmerbox-cafe-show.desktop";
    EXPECT_NE(Text(launcher).find("Exec=\"/usr/libexec/xscreensaver/cafe-show\" /c\n"), std::string::npos);
    EXPECT_EQ(Text(launcher).find("Screensaver"), std::string::npos) << "a daemon would run the dialog as a saver";
    ExpectValidDesktopEntry(dir_, launcher);
    std::map<std::string, std::string> installed = Snapshot(dest);
    for (const auto& [path, what] : before) {
      // rfind with position 0 is a prefix test; the keys are relative to the root, so they start
      // with "etc" without a slash. installed[path] yields an empty string for an entry that is
      // gone, so a deletion is reported like a change. For the empty root this loop has nothing to
      // do.
      if (path.rfind("etc", 0) == 0) {
        EXPECT_EQ(installed[path], what) << path << " was written";
      }
    }
    EXPECT_FALSE(fs::exists(settings_)) << "a system install leaves the user's file alone";

    const test::Result u = Tool(dir_, {"uninstall", "--system", "cafe-show"});
    ASSERT_EQ(u.code, 0) << u.err;
    // The snapshots include directories, so uninstall must also remove the folders that install
    // created, yet keep the ones that were there before.
    EXPECT_EQ(Snapshot(dest), before);
    EXPECT_EQ(Tool(dir_, {"uninstall", "--system", "cafe-show"}).code, 1);
  }
}

TEST_F(InstallTest, TheUsersSettingsEntryIsAValidLauncher) {
  ASSERT_EQ(Tool(dir_, {"install", saver_}).code, 0);
  const std::string launcher = home_ + "/data/applications/glimmerbox-cafe-show.desktop";
  // The same rule as for the system launcher: an entry that opens the dialog must not be listed as
  // a screensaver.
  EXPECT_EQ(Text(launcher).find("Screensaver"), std::string::npos);
  ExpectValidDesktopEntry(dir_, launcher);
}

TEST_F(InstallTest, HelpExplainsXsecurelock) {
  const test::Result r = Tool(dir_, {"install", "--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("XSECURELOCK_SAVER="), std::string::npos);
}

}  // namespace
}  // namespace glimmer
