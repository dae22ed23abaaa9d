/*
 * Writes JSON straight to a FILE as the calls come in, without building a tree. Each value passes
 * through BeforeValue, which uses the stack of open brackets to decide on comma and line break.
 * Callers must pair Begin with End and call Key before each member's value, as nothing here checks
 * it.
 */
#include "cli/json_writer.h"

#include <charconv>
#include <cmath>

JsonWriter::~JsonWriter()
{
    // The closing newline is written only when every object and array has been closed; the FILE
    // itself stays open.
    if (first_.empty())
        fputc('\n', out_);
}

void JsonWriter::Newline(size_t depth)
{
    fputc('\n', out_);
    for (size_t i = 0; i < depth; i++)
        fputs("  ", out_);
}

void JsonWriter::BeforeValue()
{
    // The key has already written the comma and line break for this member, so its value follows
    // directly.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (first_.empty())
        return;
    if (!first_.back())
        fputc(',', out_);
    first_.back() = false;
    // Members of the outer object and elements of the outer array get a line
    // each; anything deeper stays on its line (a frame of `list` is one line).
    if (first_.size() == 1)
        Newline(1);
}

void JsonWriter::Open(char bracket)
{
    // Must come before the push: the comma belongs to the enclosing object or array, not to the
    // one being opened.
    BeforeValue();
    fputc(bracket, out_);
    first_.push_back(true);
}

void JsonWriter::Close(char bracket)
{
    bool empty = first_.back();
    first_.pop_back();
    // Only a non-empty outermost bracket closes on its own line; an empty one stays together as {}
    // or [].
    if (!empty && first_.empty())
        Newline(0);
    fputc(bracket, out_);
}

JsonWriter &JsonWriter::Key(const char *name)
{
    BeforeValue();
    std::string quoted = JsonQuote(name, __builtin_strlen(name));
    fputs(quoted.c_str(), out_);
    // Members of the outer object get a space after the colon; deeper ones are written compactly.
    fputs(first_.size() > 1 ? ":" : ": ", out_);
    afterKey_ = true;
    return *this;
}

void JsonWriter::String(const char *bytes) { String(bytes, __builtin_strlen(bytes)); }

void JsonWriter::String(const char *bytes, size_t length)
{
    BeforeValue();
    std::string quoted = JsonQuote(bytes, length);
    fwrite(quoted.data(), 1, quoted.size(), out_);
}

void JsonWriter::Number(double value)
{
    BeforeValue();
    if (!std::isfinite(value)) {
        fputs("null", out_);
        return;
    }
    // The shortest form that reads back as the same double takes at most 24 characters. to_chars
    // adds no terminating zero, hence the fwrite with a length.
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    fwrite(text, 1, end - text, out_);
}

void JsonWriter::Null()
{
    BeforeValue();
    fputs("null", out_);
}

void JsonWriter::Integer(int64_t value)
{
    BeforeValue();
    fprintf(out_, "%lld", (long long)value);
}

// Length of the well-formed UTF-8 sequence at p (1 to 4), or 0.
static size_t Utf8Length(const unsigned char *p, size_t left)
{
    unsigned char c = p[0];
    size_t n;
    uint32_t min, code;
    if (c < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms, and bytes above F4 only code points past the
    // Unicode range, so neither is accepted as a lead byte.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, min = 0x80, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, min = 0x800, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, min = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    if (left < n)
        return 0;
    for (size_t i = 1; i < n; i++) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC,
        // which is at least 0x800 and so valid with 3 bytes.
        code = code << 6 | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return n;
}

std::string JsonQuote(const char *text, size_t length)
{
    std::string out = "\"";
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    for (size_t i = 0; i < length;) {
        unsigned char c = p[i];
        size_t n = Utf8Length(p + i, length - i);
        if (n == 0) {
            // Replaces one byte and tries again at the next, so a text cut off after E2 82 ends in
            // two replacement characters, and valid text after a bad byte is kept.
            out += "\\ufffd";
            i++;
            continue;
        }
        if (n > 1) {
            out.append(text + i, n);
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += (char)c;
        }
        i += n;
    }
    out += '"';
    return out;
}

// The final newline comes from the writer's destructor on return.
void WriteJsonFailure(FILE *out, const char *path, const char *message, size_t length)
{
    JsonWriter json(out);
    json.BeginObject();
    json.Key("file").String(path);
    json.Key("message").String(message, length);
    json.EndObject();
}
