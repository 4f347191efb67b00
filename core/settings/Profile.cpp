// SPDX-License-Identifier: Apache-2.0
#include "core/settings/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/platform/ProgramFolders.h"
#include "core/platform/WholeFile.h"
#include "core/strings/CaseFold.h"
#include "core/strings/PathText.h"

namespace tw::profile {
namespace {

// Only space, tab, CR and LF are trimmed.
std::string_view Trim(std::string_view s) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// "[name]" gives name; anything else gives nullopt.
std::optional<std::string_view> SectionHeader(std::string_view line) {
    line = Trim(line);
    // Text after the closing bracket is ignored, so "[a] x" gives "a".
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// "key=value" gives key; lines without '=' and comment lines give nullopt.
std::optional<std::string_view> EntryKey(std::string_view line) {
    std::string_view t = Trim(line);
    // Comment lines starting with ';' never become keys, and neither do lines starting with '[',
    // such as a header missing its closing bracket.
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    // The '=' is searched in the whole line and the key is trimmed afterwards, so "  k = v" gives
    // "k".
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(0, eq));
}

std::string EntryValue(std::string_view line) {
    // Called only for lines where EntryKey found an '='.
    std::string_view v = Trim(line.substr(line.find('=') + 1));
    // Only a matching pair of quotes is removed: "\"a b\"" gives a b, while "\"a'" stays as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    // Device, inode, size and nanosecond mtime must all match. A file replaced by rename gets a
    // new inode and so never compares equal.
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileStamp StampOf(const std::string& path) {
    FileStamp s;
    struct stat st;
    // A missing or non-regular file gives the all-default stamp, so a file that stays missing is
    // never parsed again.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return s;
}

// One parsed file: its lines as they stand and, per folded section name, the first
// occurrence's entries (first entry of a name wins, as readers of such files expect).
struct Document {
    FileStamp stamp;
    std::vector<std::string> lines;
    std::map<std::string, std::map<std::string, std::string>> index;

    void Reindex() {
        index.clear();
        std::map<std::string, std::string>* current = nullptr;
        std::map<std::string, bool> seen;
        for (const std::string& line : lines) {
            if (auto name = SectionHeader(line)) {
                std::string key = FoldCase(*name);
                // A repeated section header sets current to null, so entries under later copies
                // are left out of the index.
                current = seen[key] ? nullptr : &index[key];
                seen[key] = true;
                continue;
            }
            if (!current) continue;
            // emplace keeps an existing key, so the first entry of a name wins.
            if (auto key = EntryKey(line)) current->emplace(FoldCase(*key), EntryValue(line));
        }
    }
};

std::unique_ptr<Document> Parse(const std::string& path, const FileStamp& stamp) {
    auto doc = std::make_unique<Document>();
    doc->stamp = stamp;
    std::string text;
    // A missing file, or one that cannot be read, yields a document with no lines.
    if (stamp.exists && ReadWholeFile(path, text)) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string_view line(text.data() + start, end - start);
            // CR is dropped so CRLF files parse. For example, "a\r\nb\n" gives the lines "a" and
            // "b", with no empty last line.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            doc->lines.emplace_back(line);
            start = end + 1;
        }
    }
    doc->Reindex();
    return doc;
}

class Cache {
  public:
    // Runs `fn` on the current parsed copy of `path` under the cache lock.
    template <typename Fn>
    auto With(const std::string& path, Fn&& fn) {
        // The lock is held across stat, parse and `fn`, so within this process an edit and its
        // save form one step for every caller.
        std::lock_guard lock(mutex_);
        FileStamp stamp = StampOf(path);
        auto& slot = docs_[path];
        // Parsing happens again whenever the file changed on disk; a stamp spoiled after a failed
        // save forces the same.
        if (!slot || !(slot->stamp == stamp)) slot = Parse(path, stamp);
        return fn(*slot);
    }

  private:
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Document>> docs_;
};

Cache& TheCache() {
    // Built on first use and shared by every file path.
    static Cache cache;
    return cache;
}

// Writes the lines to a temporary file beside `path` and renames it over the file.
bool Save(const std::string& path, Document& doc) {
    std::string folder(PathDirectory(path));
    // The file's folder is created first, so a setting can be saved before its folder exists.
    if (!folder.empty() && !MakeFolders(folder)) return false;
    std::string text;
    for (const std::string& line : doc.lines) {
        text += line;
        text += '\n';
    }
    struct stat st;
    // An existing file keeps its permission bits; a new one gets 0644.
    mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    if (!WriteFileAtomically(path, text, mode)) return false;
    // Restamping after the write keeps the cache from treating its own save as an outside change.
    doc.stamp = StampOf(path);
    return true;
}

// Position of the first header line of `section`, or npos.
std::size_t FindSection(const Document& doc, std::string_view section) {
    for (std::size_t i = 0; i < doc.lines.size(); ++i)
        if (auto name = SectionHeader(doc.lines[i]); name && EqualsNoCase(*name, section)) return i;
    return std::string::npos;
}

// One past the last line that belongs to the section whose header is at `header`.
std::size_t SectionEnd(const Document& doc, std::size_t header) {
    std::size_t i = header + 1;
    while (i < doc.lines.size() && !SectionHeader(doc.lines[i])) ++i;
    return i;
}

}  // namespace

// Looks only in the index: a missing section or entry gives the default, and later copies of a
// section are never consulted.
std::string ReadString(const std::string& file, std::string_view section, std::string_view entry,
                       std::string_view defaultValue) {
    return TheCache().With(file, [&](Document& doc) {
        auto s = doc.index.find(FoldCase(section));
        if (s == doc.index.end()) return std::string(defaultValue);
        auto e = s->second.find(FoldCase(entry));
        return e == s->second.end() ? std::string(defaultValue) : e->second;
    });
}

namespace {

// Sets entry=value in the parsed file (deletes it without a value); false when nothing changed.
bool SetEntry(Document& doc, std::string_view section, std::string_view entry,
              std::optional<std::string_view> value) {
    // A present but empty value still writes "entry=", whereas no value means delete.
    std::string line = value ? std::string(entry) + "=" + std::string(*value) : std::string();
    std::size_t header = FindSection(doc, section);
    if (header == std::string::npos) {
        // Deleting from a section that does not exist changes nothing.
        if (!value) return false;
        // A blank line separates the new section, unless the file is empty or already ends with a
        // blank line.
        if (!doc.lines.empty() && !Trim(doc.lines.back()).empty()) doc.lines.emplace_back();
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on "[" + std::string.
        std::string title(1, '[');
        title.append(section).push_back(']');
        doc.lines.push_back(std::move(title));
        doc.lines.push_back(line);
    } else {
        std::size_t end = SectionEnd(doc, header);
        std::size_t found = std::string::npos;
        for (std::size_t i = header + 1; i < end && found == std::string::npos; ++i)
            if (auto key = EntryKey(doc.lines[i]); key && EqualsNoCase(*key, entry)) found = i;
        if (found != std::string::npos) {
            if (value) {
                // The whole line is compared, so "k = v" is rewritten as "k=v" even though its
                // value is the same.
                if (doc.lines[found] == line) return false;
                doc.lines[found] = line;
            } else {
                doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(found));
            }
        } else {
            if (!value) return false;
            std::size_t at = end;
            while (at > header + 1 && Trim(doc.lines[at - 1]).empty()) --at;
            doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        }
    }
    // The index is rebuilt after every edit so that reads see it at once.
    doc.Reindex();
    return true;
}

bool SaveChanged(const std::string& file, Document& doc) {
    if (Save(file, doc)) return true;
    // A size of -1 matches no real stamp, so the next call parses the file again.
    doc.stamp.size = -1;  // memory and disk now differ: read the file again next time
    // Said once per run: every setting then keeps its default, which is what the program
    // works with; a message per write would bury the output.
    static bool warned = false;
    // The flag is touched only under the cache lock, since SaveChanged is reached only through
    // With.
    if (!warned) {
        warned = true;
        std::fprintf(stderr,
                     "tidewright: settings cannot be saved in %s; their defaults are used\n",
                     file.c_str());
    }
    return false;
}

}  // namespace

bool WriteString(const std::string& file, std::string_view section, std::string_view entry,
                 std::optional<std::string_view> value) {
    return TheCache().With(file, [&](Document& doc) {
        // An unchanged entry counts as success without writing the file.
        return !SetEntry(doc, section, entry, value) || SaveChanged(file, doc);
    });
}

bool WriteStrings(const std::string& file, std::string_view section,
                  const std::vector<std::pair<std::string, std::optional<std::string>>>& entries) {
    return TheCache().With(file, [&](Document& doc) {
        bool changed = false;
        for (const auto& [entry, value] : entries) {
            std::optional<std::string_view> v;
            if (value) v = *value;
            // SetEntry is called before `|| changed`, so every entry is applied; the file is saved
            // once at the end.
            changed = SetEntry(doc, section, entry, v) || changed;
        }
        return !changed || SaveChanged(file, doc);
    });
}

bool DeleteSection(const std::string& file, std::string_view section) {
    return TheCache().With(file, [&](Document& doc) {
        bool changed = false;
        // Searches again after each removal, so every copy of the section is deleted.
        for (std::size_t header; (header = FindSection(doc, section)) != std::string::npos;) {
            std::size_t end = SectionEnd(doc, header);
            doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(header),
                            doc.lines.begin() + static_cast<std::ptrdiff_t>(end));
            changed = true;
        }
        // A section that is not there counts as success, and nothing is written.
        if (!changed) return true;
        doc.Reindex();
        if (Save(file, doc)) return true;
        // Same recovery as SaveChanged, but without the warning.
        doc.stamp.size = -1;
        return false;
    });
}

bool HasSection(const std::string& file, std::string_view section) {
    // Uses the folded index, so the case of the section name does not matter.
    return TheCache().With(file,
                           [&](Document& doc) { return doc.index.count(FoldCase(section)) != 0; });
}

}  // namespace tw::profile
