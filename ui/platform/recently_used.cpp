// The list is edited as text: the bookmarks of other files and everything
// around them are copied byte for byte (another program's formatting,
// comments and metadata ZUNT does not know), only ZUNT's bookmark is
// written anew or changed in place.
#include "ui/platform/recently_used.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "output/safe_output.h"

namespace {

// EditRecentList declares these on a root that lacks them; they must equal the ones spelled out in
// kEmptyList.
const char kBookmarkNamespace[] = "http://www.freedesktop.org/standards/desktop-bookmarks";
const char kMimeNamespace[] = "http://www.freedesktop.org/standards/shared-mime-info";

// A list larger than this is not read (the limit keeps real ones far below).
constexpr off_t kLargestList = 64 << 20;

// UTC text with fields of fixed width, so that comparing two results as text orders them by time,
// which the choice of bookmarks to drop relies on. 1500000 microseconds give second 1 and the
// fraction .500000.
std::string IsoTime(int64_t micros)
{
    time_t seconds = (time_t)(micros / 1000000);
    struct tm t;
    gmtime_r(&seconds, &t);
    // Seven ints of up to 11 characters, seven separators and the ending null come to 85 bytes.
    char text[96];
    snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec, (int)(micros % 1000000 + 1000000) % 1000000);
    return text;
}

// Both kinds of quote are escaped too, so the result fits an attribute value in either quoting.
// Bytes of UTF-8 sequences pass unchanged.
std::string XmlEscaped(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// The lead byte carries the top bits and each later byte six more. 0x20AC takes the three-byte
// branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void AppendUtf8(std::string *out, unsigned long c)
{
    if (c < 0x80) {
        *out += (char)c;
    } else if (c < 0x800) {
        *out += (char)(0xC0 | c >> 6);
        *out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += (char)(0xE0 | c >> 12);
        *out += (char)(0x80 | (c >> 6 & 0x3F));
        *out += (char)(0x80 | (c & 0x3F));
    } else {
        *out += (char)(0xF0 | c >> 18);
        *out += (char)(0x80 | (c >> 12 & 0x3F));
        *out += (char)(0x80 | (c >> 6 & 0x3F));
        *out += (char)(0x80 | (c & 0x3F));
    }
}

// Decodes in one pass, so what an entity produces is not decoded again: "&amp;lt;" becomes "&lt;"
// and stays so. An ampersand that starts nothing known is kept.
std::string XmlUnescaped(const std::string &s)
{
    static const struct { const char *name; char c; } kNamed[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t semi = s.find(';', i);
        bool done = false;
        for (const auto &n : kNamed)
            if (!done && s.compare(i + 1, strlen(n.name), n.name) == 0) {
                out += n.c;
                // Leaves i on the semicolon, which the loop's own increment then passes.
                i += strlen(n.name);
                done = true;
            }
        if (!done && semi != std::string::npos && i + 1 < s.size() && s[i + 1] == '#') {
            bool hex = i + 2 < s.size() && (s[i + 2] == 'x' || s[i + 2] == 'X');
            // The piece handed over may run past the digits; strtoul stops at the semicolon.
            // "&#x41;" skips three characters and reads 41 as hex, "&#65;" skips two and reads 65
            // as decimal, and both give 'A'.
            unsigned long c = strtoul(s.substr(i + (hex ? 3 : 2), semi - i).c_str(), nullptr, hex ? 16 : 10);
            AppendUtf8(&out, c);
            i = semi;
            done = true;
        }
        if (!done)
            out += '&';
    }
    return out;
}

bool Unreserved(unsigned char c) { return isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/'; }

// Works byte by byte, so a path that is not UTF-8 comes back unchanged from PathOfUri. A space
// becomes %20 and an ampersand %26; nothing that XML needs escaped is left, so EditRecentList can
// pass the result straight to NewBookmark.
std::string FileUri(const std::string &path)
{
    std::string uri = "file://";
    for (unsigned char c : path) {
        // isalnum depends on the locale and may accept bytes above 127, hence the second test.
        if (Unreserved(c) && c < 0x80) {
            uri += (char)c;
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The local path a file URI names, "" for any other URI.
std::string PathOfUri(const std::string &uri)
{
    if (uri.compare(0, 7, "file://") != 0)
        return "";
    std::string rest = uri.substr(7);
    // Drops the nine letters of the host and keeps the slash: "localhost/tmp/a" becomes "/tmp/a".
    // With another host no slash leads, and the result is "".
    if (rest.compare(0, 10, "localhost/") == 0)
        rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/')
        return "";
    std::string path;
    for (size_t i = 0; i < rest.size(); i++) {
        int hi = 0, lo = 0;
        // A percent sign without two hex digits after it is copied as it stands. For "%41", 4 << 4
        // | 1 is 65, the letter A.
        if (rest[i] == '%' && i + 2 < rest.size() && (hi = HexDigit(rest[i + 1])) >= 0 &&
            (lo = HexDigit(rest[i + 2])) >= 0) {
            path += (char)(hi << 4 | lo);
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether an element named name starts at at ("<name" and a space, '/' or '>').
bool StartsElement(const std::string &t, size_t at, const char *name)
{
    size_t n = strlen(name);
    if (t.compare(at, n, name) != 0 || at + n >= t.size())
        return false;
    // Without this test "<bookmark" would also match "<bookmark:application", and that in turn
    // "<bookmark:applications".
    char next = t[at + n];
    return IsSpace(next) || next == '/' || next == '>';
}

// The '>' that ends the tag starting at lt (quoted values may hold '>').
size_t TagEnd(const std::string &t, size_t lt)
{
    // The open quote character, or 0 outside a value. A quote that is not closed swallows the
    // rest, and the result is npos.
    char quote = 0;
    for (size_t i = lt + 1; i < t.size(); i++) {
        if (quote) {
            if (t[i] == quote)
                quote = 0;
        } else if (t[i] == '"' || t[i] == '\'') {
            quote = t[i];
        } else if (t[i] == '>') {
            return i;
        }
    }
    return std::string::npos;
}

// The offsets refer to the text given to Attributes and go stale once that text changes.
struct Attribute {
    std::string name;
    size_t value, valueEnd;  // the value's bytes between the quotes
};

// Reads name="value" pairs up to gt and stops at the first thing that is not one, keeping those
// already found. For <a b="c"> with lt 0 and gt 8, b gets value 6 and valueEnd 7.
std::vector<Attribute> Attributes(const std::string &t, size_t lt, size_t gt)
{
    std::vector<Attribute> found;
    size_t i = lt + 1;
    while (i < gt && !IsSpace(t[i]))  // the element's name
        i++;
    for (;;) {
        while (i < gt && IsSpace(t[i]))
            i++;
        size_t name = i;
        while (i < gt && t[i] != '=' && !IsSpace(t[i]) && t[i] != '/' && t[i] != '>')
            i++;
        if (i == name)
            break;
        std::string attr = t.substr(name, i - name);
        while (i < gt && IsSpace(t[i]))
            i++;
        if (i >= gt || t[i] != '=')
            break;
        i++;
        while (i < gt && IsSpace(t[i]))
            i++;
        if (i >= gt || (t[i] != '"' && t[i] != '\''))
            break;
        size_t close = t.find(t[i], i + 1);
        if (close == std::string::npos || close > gt)
            break;
        found.push_back({attr, i + 1, close});
        i = close + 1;
    }
    return found;
}

// The first attribute of that name, or null. The pointer leads into attrs, which must stay alive
// and unchanged while it is used.
const Attribute *Find(const std::vector<Attribute> &attrs, const char *name)
{
    for (const Attribute &a : attrs)
        if (a.name == name)
            return &a;
    return nullptr;
}

// An absent attribute and an empty one both give ""; where the difference matters, Find is used.
std::string Value(const std::string &t, const std::vector<Attribute> &attrs, const char *name)
{
    const Attribute *a = Find(attrs, name);
    return a ? XmlUnescaped(t.substr(a->value, a->valueEnd - a->value)) : "";
}

// The tag from lt to gt (inclusive) with name set to the escaped value.
std::string WithAttribute(const std::string &t, size_t lt, size_t gt, const char *name, const std::string &value)
{
    std::vector<Attribute> attrs = Attributes(t, lt, gt);
    std::string tag = t.substr(lt, gt + 1 - lt);
    // The offsets are rebased from t to the copied tag. The old quotes stay, which works because
    // XmlEscaped covers both kinds.
    if (const Attribute *a = Find(attrs, name))
        return tag.replace(a->value - lt, a->valueEnd - a->value, XmlEscaped(value));
    // A new attribute goes before the '>', or before the "/>" of an empty element.
    size_t at = tag.size() - 1;
    if (at > 0 && tag[at - 1] == '/')
        at--;
    return tag.insert(at, std::string(" ") + name + "=\"" + XmlEscaped(value) + "\"");
}

// The offsets refer to the text as scanned, so EditRecentList leaves the text alone until all its
// edits are known.
struct Bookmark {
    size_t begin, end;  // the element, "<bookmark" to after "</bookmark>"
    size_t tagEnd;      // the start tag's '>'
    std::string path;   // the local file it names ("" for other URIs)
    std::string lastUse;  // the latest of its times, ISO 8601 (compared as text)
};

// Replaces the bytes from begin up to end with text; equal offsets insert, and an empty text
// deletes.
struct Edit {
    size_t begin, end;
    std::string text;
};

// The command is put in single quotes before escaping, so app %u is stored as &apos;app %u&apos;.
std::string ApplicationElement(const RecentUse &use, const std::string &now, long count)
{
    return "<bookmark:application name=\"" + XmlEscaped(use.appName) + "\" exec=\"" +
           XmlEscaped("'" + use.exec + "'") + "\" modified=\"" + now + "\" count=\"" + std::to_string(count) + "\"/>";
}

// href must arrive escaped, since it goes between the quotes as it is. The text has no indentation
// before it and no newline after it, because it may take the exact place of an old bookmark.
std::string NewBookmark(const RecentUse &use, const std::string &href, const std::string &added, const std::string &now)
{
    return "<bookmark href=\"" + href + "\" added=\"" + added + "\" modified=\"" + now + "\" visited=\"" + now +
           "\">\n"
           "    <info>\n"
           "      <metadata owner=\"http://freedesktop.org\">\n"
           "        <mime:mime-type type=\"" + XmlEscaped(use.mimeType) + "\"/>\n"
           "        <bookmark:applications>\n"
           "          " + ApplicationElement(use, now, 1) + "\n"
           "        </bookmark:applications>\n"
           "      </metadata>\n"
           "    </info>\n"
           "  </bookmark>";
}

// The whitespace a line holds before at, when nothing else stands there.
size_t LineStart(const std::string &t, size_t at)
{
    size_t i = at;
    while (i > 0 && (t[i - 1] == ' ' || t[i - 1] == '\t'))
        i--;
    return i == 0 || t[i - 1] == '\n' ? i : at;
}

// The bookmark of use.path refreshed: its times, and ZUNT's application
// entry counted up (or added).
std::string Refreshed(const std::string &t, const Bookmark &b, const RecentUse &use, const std::string &now)
{
    // The first call returns a tag of its own, so the second works on that tag with offsets from 0
    // and not on t.
    std::string tag = WithAttribute(t, b.begin, b.tagEnd, "modified", now);
    std::string head = WithAttribute(tag, 0, tag.size() - 1, "visited", now);
    // Each "" returned from here on tells EditRecentList to write the bookmark anew.
    if (t[b.tagEnd - 1] == '/')  // an empty bookmark: nothing of its own to keep
        return "";
    // Runs through the closing "</bookmark>", so head and body together are the whole element
    // again.
    std::string body = t.substr(b.tagEnd + 1, b.end - b.tagEnd - 1);
    for (size_t at = body.find("<bookmark:application"); at != std::string::npos;
         at = body.find("<bookmark:application", at + 1)) {
        if (!StartsElement(body, at, "<bookmark:application"))
            continue;
        size_t gt = TagEnd(body, at);
        if (gt == std::string::npos)
            return "";
        std::vector<Attribute> attrs = Attributes(body, at, gt);
        if (Value(body, attrs, "name") != use.appName)
            continue;
        size_t end = gt + 1;
        // Not self-closing, so the element ends after its closing tag and its content is replaced
        // with it.
        if (body[gt - 1] != '/') {
            size_t close = body.find("</bookmark:application>", gt);
            if (close == std::string::npos)
                return "";
            end = close + strlen("</bookmark:application>");
        }
        long count = strtol(Value(body, attrs, "count").c_str(), nullptr, 10);
        // A missing, unreadable or negative count reads as no use so far and gives 1, and so does
        // one that has reached INT_MAX; 4 becomes 5.
        count = count > 0 && count < INT_MAX ? count + 1 : 1;
        return head + body.replace(at, end - at, ApplicationElement(use, now, count));
    }
    size_t close = body.find("</bookmark:applications>");
    if (close == std::string::npos)
        return "";
    // The entry takes over the indentation in front of the closing tag and adds two spaces, then
    // indent is written again for that tag. With 8 spaces there, the entry stands at 10 and the
    // tag at 8 as before.
    size_t line = LineStart(body, close);
    std::string indent = body.substr(line, close - line);
    return head + body.insert(close, "  " + ApplicationElement(use, now, 1) + "\n" + indent);
}

const char kEmptyList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "</xbel>\n";

}  // namespace

// Scans the list for bookmarks, collects the changes as edits and applies them together. It works
// on a copy, so *text is unchanged when false reports a list it cannot edit. The bookmark of
// use.path is not among those dropped, so it stays even with a limit of 0.
bool EditRecentList(std::string *text, const RecentUse &use, int64_t nowMicros, size_t limit)
{
    std::string t = *text;
    // all_of is true for no characters at all, so a list that does not exist yet also starts from
    // kEmptyList.
    if (std::all_of(t.begin(), t.end(), IsSpace))
        t = kEmptyList;
    size_t root = std::string::npos;
    for (size_t at = t.find("<xbel"); at != std::string::npos; at = t.find("<xbel", at + 1))
        if (StartsElement(t, at, "<xbel")) {
            root = at;
            break;
        }
    // npos is passed on, so one test covers a missing root and a root tag without an end.
    size_t rootEnd = root == std::string::npos ? root : TagEnd(t, root);
    if (rootEnd == std::string::npos)
        return false;
    if (t[rootEnd - 1] == '/') {  // <xbel .../>: no bookmarks yet
        // The two bytes "/>" become ">", a newline and the closing tag; rootEnd moves back by one
        // to stay on the '>'.
        t.replace(rootEnd - 1, 2, ">\n</xbel>");
        rootEnd--;
    }
    size_t close = t.rfind("</xbel>");
    if (close == std::string::npos || close < rootEnd)
        return false;

    // The bookmarks among the root's children, passing over comments.
    std::vector<Bookmark> bookmarks;
    // Each turn leaves at behind what it passed. Tags of other elements are stepped over singly
    // and not with their content, so bookmarks inside a folder are found too.
    for (size_t at = t.find('<', rootEnd); at != std::string::npos && at < close; at = t.find('<', at)) {
        if (t.compare(at, 4, "<!--") == 0) {
            size_t end = t.find("-->", at + 4);
            if (end == std::string::npos)
                return false;
            at = end + 3;
            continue;
        }
        size_t gt = TagEnd(t, at);
        if (gt == std::string::npos || gt > close)
            return false;
        if (!StartsElement(t, at, "<bookmark")) {
            at = gt + 1;
            continue;
        }
        // An empty bookmark ends with its own tag; for others end is moved past the closing tag
        // below.
        Bookmark b{at, gt + 1, gt, "", ""};
        if (t[gt - 1] != '/') {
            size_t end = t.find("</bookmark>", gt);
            if (end == std::string::npos || end > close)
                return false;
            b.end = end + strlen("</bookmark>");
        }
        std::vector<Attribute> attrs = Attributes(t, at, gt);
        b.path = PathOfUri(Value(t, attrs, "href"));
        // A missing time is "", which sorts before any other text, so a bookmark without times
        // counts as the oldest.
        for (const char *time : {"added", "modified", "visited"})
            b.lastUse = std::max(b.lastUse, Value(t, attrs, time));
        bookmarks.push_back(b);
        at = b.end;
    }

    std::string now = IsoTime(nowMicros);
    std::vector<Edit> edits;
    // Paths are compared after decoding, so an href that holds %7E matches a path with '~'.
    auto found = std::find_if(bookmarks.begin(), bookmarks.end(), [&](const Bookmark &b) { return b.path == use.path; });
    const Bookmark *mine = found == bookmarks.end() ? nullptr : &*found;
    if (mine) {
        std::string refreshed = Refreshed(t, *mine, use, now);
        if (refreshed.empty()) {  // not in a shape to change in place: written anew
            // The URI and the time of adding are carried over from the old bookmark; now takes the
            // place of an absent time.
            std::vector<Attribute> attrs = Attributes(t, mine->begin, mine->tagEnd);
            std::string added = Value(t, attrs, "added");
            refreshed = NewBookmark(use, XmlEscaped(Value(t, attrs, "href")), added.empty() ? now : added, now);
        }
        edits.push_back({mine->begin, mine->end, refreshed});
    } else {
        // Inserting at the start of the closing tag's line leaves that tag its indentation. Where
        // the tag shares its line with other content, a newline is put first.
        size_t line = LineStart(t, close);
        std::string before = line > 0 && t[line - 1] != '\n' ? "\n" : "";
        edits.push_back({line, line, before + "  " + NewBookmark(use, FileUri(use.path), now, now) + "\n"});
    }
    // Namespaces the new entry uses, where the root lacks them.
    std::vector<Attribute> rootAttrs = Attributes(t, root, rootEnd);
    std::string declarations;
    if (!Find(rootAttrs, "xmlns:bookmark"))
        declarations += std::string(" xmlns:bookmark=\"") + kBookmarkNamespace + "\"";
    if (!Find(rootAttrs, "xmlns:mime"))
        declarations += std::string(" xmlns:mime=\"") + kMimeNamespace + "\"";
    // Both offsets are the root tag's '>', so the declarations land just before it.
    if (!declarations.empty())
        edits.push_back({rootEnd, rootEnd, declarations});

    // Over the limit, the least recently used others go, each with its line.
    size_t count = bookmarks.size() + (mine ? 0 : 1);
    std::vector<const Bookmark *> others;
    for (const Bookmark &b : bookmarks)
        if (&b != mine)
            others.push_back(&b);
    // Among equal times the list's order is kept, so the earlier one goes first.
    std::stable_sort(others.begin(), others.end(),
                     [](const Bookmark *a, const Bookmark *b) { return a->lastUse < b->lastUse; });
    // With 10 bookmarks, a limit of 10 and a new file, count starts at 11 and one other is
    // dropped.
    for (size_t i = 0; count > limit && i < others.size(); i++, count--) {
        const Bookmark &b = *others[i];
        // The newline after the element goes only when the indentation before it goes as well.
        size_t begin = LineStart(t, b.begin), end = b.end;
        if (begin != b.begin && end < t.size() && t[end] == '\n')
            end++;
        edits.push_back({begin, end, ""});
    }

    // Edits run from the back to the front, so one does not shift the offsets of those still to
    // come: an insertion at 500 leaves an edit at 100 in place.
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.begin > b.begin; });
    for (const Edit &e : edits)
        t.replace(e.begin, e.end - e.begin, e.text);
    *text = t;
    return true;
}

// Tries XDG_DATA_HOME, then HOME, then the user database. Values that are not absolute are passed
// over, since they would depend on the working directory. An empty result means that no folder was
// found.
std::string RecentListPath()
{
    const char *data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/recently-used.xbel";
    const char *home = getenv("HOME");
    std::string folder = home && home[0] == '/' ? home : "";
    if (folder.empty()) {
        struct passwd *pw = getpwuid(getuid());
        if (!pw || !pw->pw_dir || pw->pw_dir[0] != '/')
            return "";
        folder = pw->pw_dir;
    }
    return folder + "/.local/share/recently-used.xbel";
}

namespace {

// The folders of path that are missing, made as the desktop's data folders are (0700).
bool MakeFolders(const std::string &folder)
{
    struct stat st;
    if (folder.empty() || stat(folder.c_str(), &st) == 0)
        return !folder.empty() && S_ISDIR(st.st_mode);
    size_t slash = folder.rfind('/');
    // Parents come first: for /a/b/c with only /a present, the inner call makes /a/b before mkdir
    // makes c. The test slash > 0 ends the recursion below the root.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash)))
        return false;
    // Another process may have made the folder since the stat, so EEXIST counts as success.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string SystemText(const char *what) { return std::string(what) + ": " + strerror(errno); }

// Must not be copied, since each copy would close the same descriptor. AddRecentUse holds one
// until it returns, so the lock spans all its attempts.
struct FolderLock {
    int fd = -1;
    ~FolderLock()
    {
        if (fd >= 0)
            close(fd);  // and the lock with it
    }
};

// Two ZUNT windows take turns; a lock held for two seconds is given up on.
bool Lock(FolderLock *lock, const std::string &folder)
{
    // The folder is locked and not the list, because a lock on a file that gets replaced would
    // stay with the old file.
    lock->fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock->fd < 0)
        return false;
    // 100 tries with 20 ms between them make up the two seconds.
    for (int tries = 0; tries < 100; tries++) {
        if (flock(lock->fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK)
            return true;  // a file system without locks: the check before the rename remains
        usleep(20000);
    }
    // usleep may have changed errno, from which the caller builds its message.
    errno = EWOULDBLOCK;
    return false;
}

// Device and inode tell a file put in the list's place, size and time one written over. A missing
// list is the default value, so missing equals missing.
struct Seen {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {0, 0};
    bool operator==(const Seen &o) const
    {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

Seen Look(const struct stat &st) { return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

Seen LookAt(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? Look(st) : Seen{};
}

// The list's bytes and what it was when read; false on a read error.
bool ReadList(const std::string &path, std::string *text, Seen *seen, std::string *problem)
{
    *seen = Seen{};
    text->clear();
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; the S_ISREG test below
    // then refuses it.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing list is no error: the text stays empty and seen says that nothing exists.
        if (errno == ENOENT)
            return true;
        *problem = SystemText(path.c_str());
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestList;
    if (!ok)
        *problem = path + ": not a regular file of at most 64 MiB";
    // Another user's list (ZUNT run through sudo with the user's home) is
    // not replaced by one that user could no longer write.
    if (ok && st.st_uid != geteuid()) {
        ok = false;
        *problem = path + ": belongs to another user";
    }
    *seen = ok ? Look(st) : Seen{};
    text->resize(ok ? (size_t)st.st_size : 0);
    size_t got = 0;
    while (ok && got < text->size()) {
        // read may return fewer bytes than asked for, hence the loop. A 0 before the expected size
        // means the file has shrunk since fstat.
        ssize_t n = read(fd, &(*text)[got], text->size() - got);
        if (n <= 0) {
            ok = false;
            *problem = n < 0 ? SystemText(path.c_str()) : path + ": changed while read";
        }
        got += n > 0 ? (size_t)n : 0;
    }
    close(fd);
    return ok;
}

}  // namespace

// Returns "" on success, else a message for the user. Under the folder's lock it reads the list,
// edits it in memory, writes the result and commits it if the list is still the one that was read.
std::string AddRecentUse(const std::string &listPath, const RecentUse &use, int64_t nowMicros)
{
    // A list that is a link (a dotfile folder's) is changed where it lives.
    std::string path = listPath;
    // realpath gives null for a list that does not exist yet, and listPath is then used as it is.
    if (char *real = realpath(listPath.c_str(), nullptr)) {
        path = real;
        free(real);
    }
    std::string folder = path.substr(0, path.rfind('/'));
    // Comes before the lock, which needs an existing folder to open.
    if (!MakeFolders(folder))
        return SystemText(folder.c_str());
    FolderLock lock;
    if (!Lock(&lock, folder))
        return SystemText(folder.c_str());
    // Each attempt starts from a fresh reading, so the edit is applied to what the other program
    // wrote.
    for (int attempt = 0; attempt < 3; attempt++) {
        std::string text, problem;
        Seen seen;
        if (!ReadList(path, &text, &seen, &problem))
            return problem;
        if (!EditRecentList(&text, use, nowMicros))
            return path + ": not an XBEL bookmark list; left as it is";
        SafeOutput out;
        if (OutputOpen(&out, path.c_str(), -1) != OutputStatus::ok)
            return OutputFailureText(out);
        if (!seen.exists && fchmod(out.fd, 0600) != 0) {  // the list of what this user opened is theirs alone
            OutputDiscard(&out);
            return SystemText(path.c_str());
        }
        if (!OutputWrite(&out, text.data(), text.size()) || !OutputFlush(&out)) {
            std::string failure = OutputFailureText(out);
            OutputDiscard(&out);
            return failure;
        }
        // Another program's list written meanwhile is read again, not lost.
        if (!(LookAt(path) == seen)) {
            OutputDiscard(&out);
            continue;
        }
        if (OutputCommit(&out) != OutputStatus::ok)
            return OutputFailureText(out);
        return "";
    }
    return path + ": changed by another program at each of three tries; left as it is";
}
