// The desktop's recent list (recently-used.xbel): a loaded file is added as
// GTK adds its files, read back with GLib's own bookmark reader (the one GTK
// reads the list with), other programs' entries stay byte for byte, and a
// list that cannot be changed changes nothing, a load least of all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/run_command.h"
#include "common/temp_file.h"
#include "dialog_harness.h"
#include "ui/platform/recently_used.h"

using namespace ui_test;
using zunt_test::Quote;
using zunt_test::RunCommand;
using zunt_test::TempDir;

namespace {

// Written by GTK 3 (gedit), with a comment, single quotes and a bookmark
// of the same clip by another player, as real lists hold them.
const char kOthers[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "  <bookmark href=\"file:///home/u/notes%20(1).txt\" added=\"2026-12-01T10:00:00.123456Z\" "
    "modified=\"2026-12-01T10:00:00.123456Z\" visited=\"2026-12-01T10:00:00.123456Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"text/plain\"/>\n"
    "        <bookmark:groups>\n"
    "          <bookmark:group>gedit</bookmark:group>\n"
    "        </bookmark:groups>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" "
    "modified=\"2026-12-01T10:00:00.123456Z\" count=\"3\"/>\n"
    "        </bookmark:applications>\n"
    "        <bookmark:private/>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "  <!-- <bookmark href=\"file:///commented/out.mpg\"> -->\n"
    "  <bookmark href='file:///srv/a%26b.pdf' added='2026-11-02T08:00:00Z' modified='2026-11-02T08:00:00Z' "
    "visited='2026-11-02T08:00:00Z'><info><metadata owner='http://freedesktop.org'>"
    "<mime:mime-type type='application/pdf'/><bookmark:applications>"
    "<bookmark:application name='evince' exec='&apos;evince %u&apos;' modified='2026-11-02T08:00:00Z' count='1'/>"
    "</bookmark:applications></metadata></info></bookmark>\n"
    "  <bookmark href=\"file:///clips/shared%20clip.mpg\" added=\"2026-10-03T09:00:00Z\" "
    "modified=\"2026-10-03T09:00:00Z\" visited=\"2026-10-03T09:00:00Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"video/mpeg\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"vlc\" exec=\"&apos;vlc %u&apos;\" "
    "modified=\"2026-10-03T09:00:00Z\" count=\"2\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "</xbel>\n";

// 2026-12-25 16:00:00.250000 UTC, and a minute later.
constexpr int64_t kNow = 1798214400250000, kLater = kNow + 60000000;

RecentUse Use(const std::string &path, const char *mime = "video/mpeg") { return {path, mime, "zunt", "zunt %f"}; }

std::string Read(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void Write(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// GLib's reading of the list: a line per bookmark, a tab-led line per application.
std::string GlibReads(const std::string &list)
{
    zunt_test::CommandResult r = RunCommand("python3 " + Quote(ZUNT_READ_XBEL) + " " + Quote(list));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.out;
}

// The bookmark element of the file whose URI is href.
std::string Element(const std::string &text, const std::string &href)
{
    size_t at = text.find("<bookmark href=\"" + href + "\"");
    if (at == std::string::npos)
        at = text.find("<bookmark href='" + href + "'");
    size_t end = text.find("</bookmark>", at);
    return at == std::string::npos || end == std::string::npos ? "" : text.substr(at, end + 11 - at);
}

}  // namespace

TEST(RecentlyUsed, AddedBesideOtherProgramsEntriesAndReadByGlib)
{
    TempDir tmp;
    std::string list = tmp.File("recently-used.xbel");
    Write(list, kOthers);
    chmod(list.c_str(), 0640);
    std::string clip = "/clips/my clip & more (2).mpg";
    ASSERT_EQ(AddRecentUse(list, Use(clip), kNow), "");

    // One bookmark inserted before the end; every other byte as it was.
    std::string text = Read(list);
    std::string others = kOthers;
    size_t end = others.rfind("</xbel>");
    ASSERT_EQ(text.substr(0, end), others.substr(0, end));
    ASSERT_EQ(text.substr(text.size() - (others.size() - end)), others.substr(end));
    struct stat st;
    ASSERT_EQ(stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    std::string uri = "file:///clips/my%20clip%20%26%20more%20%282%29.mpg";
    std::string ours = uri + "\tvideo/mpeg\t1798214400250000\t1798214400250000\t1798214400250000\n"
                             "\tzunt\tzunt /clips/my clip & more (2).mpg\t1\t1798214400250000\n";
    std::string glib = GlibReads(list);
    EXPECT_NE(glib.find(ours), std::string::npos) << glib;
    EXPECT_NE(glib.find("\tgedit\tgedit file:///home/u/notes%20(1).txt\t3\t"), std::string::npos) << glib;
    EXPECT_NE(glib.find("\tevince\tevince file:///srv/a%26b.pdf\t1\t"), std::string::npos) << glib;
    EXPECT_EQ(glib.find("commented"), std::string::npos) << glib;

    // Again a minute later: the same bookmark, counted, with its first time.
    ASSERT_EQ(AddRecentUse(list, Use(clip), kLater), "");
    glib = GlibReads(list);
    EXPECT_NE(glib.find(uri + "\tvideo/mpeg\t1798214400250000\t1798214460250000\t1798214460250000\n"
                              "\tzunt\tzunt /clips/my clip & more (2).mpg\t2\t1798214460250000\n"),
              std::string::npos)
        << glib;
    EXPECT_EQ(std::count(glib.begin(), glib.end(), '\n'), 8) << glib;  // four bookmarks, four applications
}

TEST(RecentlyUsed, AFileAnotherProgramListedKeepsItsEntries)
{
    TempDir tmp;
    std::string list = tmp.File("recently-used.xbel");
    Write(list, kOthers);
    // Named as GLib names it (a plain space escaped, '(' not), found by the path.
    ASSERT_EQ(AddRecentUse(list, Use("/clips/shared clip.mpg"), kNow), "");
    std::string text = Read(list), others = kOthers;
    std::string before = Element(others, "file:///clips/shared%20clip.mpg"), after = Element(text, "file:///clips/shared%20clip.mpg");
    ASSERT_FALSE(after.empty());
    size_t at = others.find(before);
    EXPECT_EQ(text.substr(0, at), others.substr(0, at));
    EXPECT_EQ(text.substr(at + after.size()), others.substr(at + before.size()));
    std::string glib = GlibReads(list);
    EXPECT_NE(glib.find("file:///clips/shared%20clip.mpg\tvideo/mpeg\t1791018000000000\t1798214400250000\t"
                        "1798214400250000\n\tvlc\tvlc file:///clips/shared%20clip.mpg\t2\t1791018000000000\n"
                        "\tzunt\tzunt /clips/shared clip.mpg\t1\t1798214400250000\n"),
              std::string::npos)
        << glib;

    // A bare bookmark (no metadata of its own) is written out whole, keeping when it was added.
    std::string bare = tmp.File("bare.xbel");
    Write(bare, "<xbel version=\"1.0\"><bookmark href=\"file:///clips/bare%20one.mpg\" added=\"2026-09-01T00:00:00Z\"/>"
                "</xbel>\n");
    ASSERT_EQ(AddRecentUse(bare, Use("/clips/bare one.mpg"), kNow), "");
    EXPECT_EQ(GlibReads(bare), "file:///clips/bare%20one.mpg\tvideo/mpeg\t1788220800000000\t1798214400250000\t"
                               "1798214400250000\n\tzunt\tzunt /clips/bare one.mpg\t1\t1798214400250000\n");
}

TEST(RecentlyUsed, ANewListIsTheUsersAloneAndALinkStaysALink)
{
    TempDir tmp;
    // No list and no folder yet.
    std::string list = tmp.File("data/deeper/recently-used.xbel");
    ASSERT_EQ(AddRecentUse(list, Use("/a.ts", "video/mp2t"), kNow), "");
    struct stat st;
    ASSERT_EQ(stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(GlibReads(list), "file:///a.ts\tvideo/mp2t\t1798214400250000\t1798214400250000\t1798214400250000\n"
                               "\tzunt\tzunt /a.ts\t1\t1798214400250000\n");

    // A list kept elsewhere behind a link (a dotfile folder's).
    std::string kept = tmp.File("kept.xbel"), link = tmp.File("data/recently-used.xbel");
    Write(kept, kOthers);
    ASSERT_EQ(symlink(kept.c_str(), link.c_str()), 0);
    ASSERT_EQ(AddRecentUse(link, Use("/b.mpg"), kNow), "");
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(Read(kept).find("file:///b.mpg"), std::string::npos);
}

TEST(RecentlyUsed, WindowsAddingAtOnceLoseNoEntry)
{
    TempDir tmp;
    std::string list = tmp.File("recently-used.xbel");
    Write(list, kOthers);
    constexpr int kWindows = 4, kFiles = 10;
    std::vector<pid_t> children;
    for (int w = 0; w < kWindows; w++) {
        pid_t pid = fork();
        if (pid == 0) {
            bool ok = true;
            for (int f = 0; f < kFiles; f++)
                ok = AddRecentUse(list, Use("/w" + std::to_string(w) + "/f" + std::to_string(f) + ".mpg"), kNow) == "" && ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string glib = GlibReads(list);
    for (int w = 0; w < kWindows; w++)
        for (int f = 0; f < kFiles; f++)
            EXPECT_NE(glib.find("file:///w" + std::to_string(w) + "/f" + std::to_string(f) + ".mpg\t"), std::string::npos);
    EXPECT_EQ(Element(Read(list), "file:///home/u/notes%20(1).txt"), Element(kOthers, "file:///home/u/notes%20(1).txt"));
    EXPECT_EQ(zunt_test::FolderNames(tmp.path()), std::vector<std::string>{"recently-used.xbel"});
}

TEST(RecentlyUsed, OverTheLimitTheLeastRecentlyUsedGo)
{
    std::string text = kOthers;
    ASSERT_TRUE(EditRecentList(&text, Use("/new.mpg"), kNow, 3));
    // Of the three others, the bookmark used longest ago (the shared clip, October) goes with its line.
    std::string others = kOthers;
    std::string gone = Element(others, "file:///clips/shared%20clip.mpg");
    others.erase(others.find(gone) - 2, gone.size() + 3);
    size_t end = others.rfind("</xbel>");
    EXPECT_EQ(text.substr(0, end), others.substr(0, end));
    EXPECT_NE(text.find("file:///new.mpg"), std::string::npos);
    EXPECT_NE(text.find("file:///srv/a%26b.pdf"), std::string::npos);
    // Refreshing a listed file at the limit drops nothing.
    std::string full = kOthers;
    ASSERT_TRUE(EditRecentList(&full, Use("/clips/shared clip.mpg"), kNow, 3));
    EXPECT_NE(full.find("file:///home/u/notes%20(1).txt"), std::string::npos);
    EXPECT_NE(full.find("file:///srv/a%26b.pdf"), std::string::npos);
}

TEST(RecentlyUsed, AListThatCannotBeChangedIsLeftAlone)
{
    TempDir tmp;
    std::string notXbel = tmp.File("not.xbel"), cut = tmp.File("cut.xbel"), file = tmp.File("file");
    Write(notXbel, "<html><body>not a bookmark list</body></html>\n");
    Write(cut, std::string(kOthers).substr(0, 600));
    Write(file, "a file where the list's folder would be\n");
    struct Case {
        std::string list;
        std::string before;
    };
    std::vector<Case> cases = {{notXbel, Read(notXbel)}, {cut, Read(cut)}, {file + "/recently-used.xbel", ""}};
    // Another user's list, where this user may replace it (as root: the list of the user who ran sudo).
    std::string theirs = tmp.File("theirs.xbel");
    Write(theirs, kOthers);
    if (geteuid() == 0 && chown(theirs.c_str(), 1, 1) == 0)
        cases.push_back({theirs, kOthers});
    else
        unlink(theirs.c_str());
    for (const Case &c : cases) {
        EXPECT_NE(AddRecentUse(c.list, Use("/x.mpg"), kNow), "") << c.list;
        EXPECT_EQ(Read(c.list), c.before) << c.list;
    }
    EXPECT_EQ(Read(file), "a file where the list's folder would be\n");
    // Nothing else was left in the folder.
    std::vector<std::string> names = {"cut.xbel", "file", "not.xbel"};
    if (cases.size() == 4)
        names.push_back("theirs.xbel");
    EXPECT_EQ(zunt_test::FolderNames(tmp.path()), names);
}

TEST(RecentlyUsed, TheWindowAddsWhatItLoadsAndLoadsWhenItCannot)
{
    TempDir tmp;
    std::string clip = tmp.File("clip.mpg"), transport = tmp.File("clip.ts");
    std::filesystem::copy_file(FixturePath("ps1_c1.mpg"), clip);
    std::filesystem::copy_file(FixturePath("ts_noaudio.ts"), transport);
    Harness h;
    std::string list = RecentListPath();
    ASSERT_EQ(list.rfind("/recently-used.xbel"), list.size() - 19);
    CMainDlg dlg;
    h.Run(dlg, [&] {
        dlg.LoadVideo(clip.c_str());
        dlg.LoadVideo(transport.c_str());
    });
    std::string glib = GlibReads(list);
    EXPECT_NE(glib.find("file://" + clip + "\tvideo/mpeg\t"), std::string::npos) << glib;
    EXPECT_NE(glib.find("file://" + transport + "\tvideo/mp2t\t"), std::string::npos) << glib;

    // A data folder that is a file: the load goes on as ever.
    std::string data = getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", clip.c_str(), 1);
    Harness again(false);
    CMainDlg second;
    again.Run(second, [&] {
        second.LoadVideo(transport.c_str());
        EXPECT_EQ(second.m_list.m_nCount, 25);
    });
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(zunt_test::ReadAll(clip), zunt_test::ReadAll(FixturePath("ps1_c1.mpg")));
}
