#include "launcher/search.h"

#include "messages/messages.h"
#include "platform/wide_text.h"
#include "trace/render.h"
#include "trace/trace.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr DWORD LIST_SIZE = 8192;
// PATH goes after the ".;" that puts the current directory first.
constexpr DWORD PATH_VALUE_SIZE = LIST_SIZE - 2;

const WCHAR DEFAULT_SUFFIXES[] = WIDE_LITERAL(".bat;.com;.cmd;.exe");

// The working texts of one search. A file part is one name, which no file
// system makes longer than MAX_PATH.
struct Search {
    WCHAR search_list[LIST_SIZE];
    WCHAR file_part[MAX_PATH];
    WCHAR suffix_list[LIST_SIZE];
    BOOL has_extension;
    std::size_t file_part_length;
    // The longest piece of the suffix list, or the probe's ".*".
    std::size_t longest_suffix;
};

WideView file_part_of(const Search &search) {
    return WideView(search.file_part, search.file_part_length);
}

// A path that the search builds: MAX_PATH units in place, as most paths
// need, and on the heap as many as the system says a longer one needs, for
// a folder deeper than MAX_PATH where long paths are enabled. Written
// before it is read.
struct PathBuffer {
    WCHAR local[MAX_PATH];
    WCHAR *units = local;
    std::size_t capacity = MAX_PATH;

    PathBuffer() = default;
    PathBuffer(const PathBuffer &) = delete;
    PathBuffer &operator=(const PathBuffer &) = delete;
    ~PathBuffer() {
        if (units != local) {
            std::free(units);
        }
    }
};

// Makes room for `size` units; what the buffer held is lost. Out of memory
// the command ends, naming `target`.
void reserve(PathBuffer &buffer, std::size_t size, const WCHAR *target) {
    if (size <= buffer.capacity) {
        return;
    }
    if (buffer.units != buffer.local) {
        std::free(buffer.units);
    }
    buffer.units = static_cast<WCHAR *>(std::malloc(size * sizeof(WCHAR)));
    if (buffer.units == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, target);
    }
    buffer.capacity = size;
}

// The units a candidate needs past its folder's `length`: a backslash, the
// file part, the longest suffix and the NUL.
std::size_t candidate_size(const Search &search, std::size_t length) {
    return length + 1 + search.file_part_length + search.longest_suffix + 1;
}

// Whether `size` units at `point` leave room for the NUL in the candidate.
bool has_room(const PathBuffer &candidate, const WCHAR *point, std::size_t size) {
    return static_cast<std::size_t>(point - candidate.units) + size < candidate.capacity;
}

// Writes `piece` at `point` in the candidate; false, with nothing written,
// when it would not fit.
bool put_piece(PathBuffer &candidate, WCHAR *point, WideView piece) {
    if (!has_room(candidate, point, piece.size())) {
        return false;
    }
    std::char_traits<WCHAR>::copy(point, piece.data(), piece.size());
    point[piece.size()] = 0;
    return true;
}

// A name with a directory is looked for in that directory only, which the
// search list then holds whole. It is not found at all when its full path
// does not fit the search list, holds no backslash, or ends in a file part
// too long for a candidate.
bool set_up_directory_name(const WCHAR *target, Search &search) {
    DWORD length = GetFullPathNameW(target, LIST_SIZE, search.search_list, nullptr);
    if (length == 0 || length >= LIST_SIZE) {
        return false;
    }
    const WCHAR *last_backslash = wide_find_last(search.search_list, WCHAR('\\'));
    if (last_backslash == nullptr || wide_length(last_backslash + 1) >= MAX_PATH) {
        return false;
    }
    search.has_extension = wide_find(last_backslash + 1, WCHAR('.')) != nullptr;
    search.file_part_length = wide_append(search.file_part, last_backslash + 1) - search.file_part;
    search.search_list[last_backslash + 1 - search.search_list] = 0;
    return true;
}

// A bare name is looked for in the current directory, then along PATH.
// Where NoDefaultCurrentDirectoryInExePath keeps the current directory out,
// only PATH is searched, and nothing without a usable PATH.
bool set_up_bare_name(const WCHAR *target, Search &search) {
    bool current_directory = NeedCurrentDirectoryForExePathW(target) != FALSE;
    WCHAR *path_value = current_directory ? wide_append(search.search_list, WIDE_LITERAL(".;"))
                                          : search.search_list;
    DWORD size = current_directory ? PATH_VALUE_SIZE : LIST_SIZE;
    DWORD length = GetEnvironmentVariableW(WIDE_LITERAL("PATH"), path_value, size);
    if (length == 0 || length >= size) {
        // Without a usable PATH only the current directory is left.
        if (!current_directory) {
            return false;
        }
        search.search_list[1] = 0;
    }
    if (wide_length(target) >= MAX_PATH) {
        return false;
    }
    search.has_extension = wide_find(target, WCHAR('.')) != nullptr;
    search.file_part_length = wide_append(search.file_part, target) - search.file_part;
    return true;
}

// The longest piece of `list`, at least that of the probe's ".*".
std::size_t longest_piece(WideView list) {
    std::size_t longest = 2;
    while (!list.empty()) {
        longest = std::max(longest, take_list_entry(list).size());
    }
    return longest;
}

// PATHEXT's value, or `suffixes` where the caller gives its own list.
void read_suffix_list(Search &search, const WCHAR *suffixes) {
    if (suffixes != nullptr) {
        wide_append(search.suffix_list, suffixes);
    } else {
        DWORD length =
            GetEnvironmentVariableW(WIDE_LITERAL("PATHEXT"), search.suffix_list, LIST_SIZE);
        if (length == 0 || length >= LIST_SIZE) {
            wide_append(search.suffix_list, DEFAULT_SUFFIXES);
        }
    }
    search.longest_suffix = longest_piece(search.suffix_list);
}

void trace_search(const Search &search) {
    if (trace_class_enabled(trace_channel_tovik, TRACE_TRACE)) {
        trace_log(TRACE_TRACE, &trace_channel_tovik, "search_path", "Searching in '%s' for '%s'\n",
                  trace_wstr(search.search_list), trace_wstr(search.file_part));
    }
}

// The entry at `position`, which moves to where the next one begins, or to
// null after the last.
// - A double quote flips the quote flag, which starts clear in each entry.
// - The first ';' outside quotes ends the entry; a trailing ';' is followed
//   by one more, empty entry.
WideView take_entry(const WCHAR *&position) {
    const WCHAR *end = position;
    bool quoted = false;
    for (; *end != 0 && (quoted || *end != WCHAR(';')); ++end) {
        quoted = *end == WCHAR('"') ? !quoted : quoted;
    }
    WideView entry(position, end - position);
    position = *end == WCHAR(';') ? end + 1 : nullptr;
    return entry;
}

// "C:\My;Dir" with its quotes is C:\My;Dir; quotes elsewhere stay. The
// candidate, which holds `length` units, loses only the closing quote;
// returns its length then.
std::size_t remove_enclosing_quotes(WCHAR *candidate, std::size_t length, WCHAR *entry) {
    if (length > 0 && candidate[length - 1] == WCHAR('"')) {
        candidate[--length] = 0;
    }
    bool opening = candidate[0] == WCHAR('"');
    std::char_traits<WCHAR>::copy(entry, candidate + opening, length - opening + 1);
    return length;
}

// Whether any file of the name followed by a suffix, or of the name alone,
// exists in the directory: the probe that gates the suffixes.
bool probe_matches(PathBuffer &candidate, WCHAR *suffix_point) {
    WIN32_FIND_DATAW find_data;
    put_piece(candidate, suffix_point, WIDE_LITERAL(".*"));
    HANDLE found = FindFirstFileW(candidate.units, &find_data);
    if (found == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(found);
    return true;
}

// A file that a piece completes is one the probe would match when the piece
// is empty or begins with a dot and names no folder: such a piece is tested
// without the probe, so that a folder where the name is absent is not
// listed at all. Other pieces, and every piece of an empty file part, which
// names the folder itself, still need the probe.
bool needs_probe(WideView file_part, WideView piece) {
    if (file_part.empty()) {
        return true;
    }
    return !piece.empty() &&
           (piece[0] != WCHAR('.') || piece.find_first_of(WIDE_LITERAL("\\/")) != WideView::npos);
}

// Each piece of the suffix list, empty ones included, where the probe
// allows it. Where not even the probe fits, no piece is tried.
bool try_suffixes(const Search &search, PathBuffer &candidate, WCHAR *suffix_point) {
    if (!has_room(candidate, suffix_point, 2)) {
        return false;
    }
    enum class Probe { unknown, matched, unmatched } probe = Probe::unknown;
    WideView rest(search.suffix_list);
    for (;;) {
        std::size_t separator = rest.find(WCHAR(';'));
        WideView piece = rest.substr(0, separator);
        bool gated = needs_probe(file_part_of(search), piece);
        if (gated && probe == Probe::unknown) {
            probe = probe_matches(candidate, suffix_point) ? Probe::matched : Probe::unmatched;
        }
        if ((!gated || probe == Probe::matched) && put_piece(candidate, suffix_point, piece) &&
            GetFileAttributesW(candidate.units) != INVALID_FILE_ATTRIBUTES) {
            return true;
        }
        if (separator == WideView::npos) {
            return false;
        }
        rest.remove_prefix(separator + 1);
    }
}

// Tests the file part in the directory that the `length` units of
// `candidate` hold.
bool try_directory(const Search &search, PathBuffer &candidate, std::size_t length) {
    WCHAR *directory_end = candidate.units + length;
    if (length == 0 || candidate.units[length - 1] != WCHAR('\\')) {
        if (!put_piece(candidate, directory_end, WIDE_LITERAL("\\"))) {
            return false;
        }
        ++directory_end;
    }
    WideView file_part = file_part_of(search);
    if (!put_piece(candidate, directory_end, file_part)) {
        return false;
    }
    WCHAR *suffix_point = directory_end + file_part.size();
    if (search.has_extension && GetFileAttributesW(candidate.units) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    return try_suffixes(search, candidate, suffix_point);
}

// The entries of the search list met so far, by the text they are written
// with: an entry written as one before it names the same directory, where
// nothing was found. Open addressing over their offsets in the list, which
// holds fewer units than an offset can count; past half full it keeps no
// more, and every later entry counts as new.
class SeenEntries {
  public:
    explicit SeenEntries(const WCHAR *search_list) : list(search_list) {}

    // Whether `entry`, a piece of the list, has been met; if not, it is now.
    bool met_before(WideView entry) {
        std::size_t slot = hash_of(entry) & (SLOTS - 1);
        for (; is_used(slot); slot = (slot + 1) & (SLOTS - 1)) {
            if (WideView(list + slots[slot].offset, slots[slot].length) == entry) {
                return true;
            }
        }
        if (count < SLOTS / 2) {
            slots[slot] = {static_cast<std::uint16_t>(entry.data() - list),
                           static_cast<std::uint16_t>(entry.size())};
            used[slot / 64] |= std::uint64_t{1} << slot % 64;
            ++count;
        }
        return false;
    }

  private:
    static constexpr std::size_t SLOTS = 1024;
    struct Slot {
        std::uint16_t offset;
        std::uint16_t length;
    };

    static std::size_t hash_of(WideView entry) {
        std::size_t hash = 2166136261u;
        for (WCHAR unit : entry) {
            hash = (hash ^ unit) * 16777619u;
        }
        return hash;
    }

    bool is_used(std::size_t slot) const {
        return (used[slot / 64] >> slot % 64 & 1) != 0;
    }

    const WCHAR *list;
    std::size_t count = 0;
    // Only the bits are cleared: a slot is read once its bit is set.
    std::uint64_t used[SLOTS / 64] = {};
    Slot slots[SLOTS];
};

// The full path of `entry` in the candidate, with room for the rest of a
// candidate: sized by the length that GetFullPathNameW gives for it. 0 when
// it writes nothing.
DWORD full_path_of(const Search &search, const WCHAR *entry, PathBuffer &candidate,
                   const WCHAR *target) {
    DWORD full_length =
        GetFullPathNameW(entry, static_cast<DWORD>(candidate.capacity), candidate.units, nullptr);
    if (full_length < candidate.capacity) {
        return full_length;
    }
    // A longer path than the candidate holds: the size asked for has its
    // NUL, and the call wrote nothing.
    reserve(candidate, candidate_size(search, full_length), target);
    full_length =
        GetFullPathNameW(entry, static_cast<DWORD>(candidate.capacity), candidate.units, nullptr);
    return full_length < candidate.capacity ? full_length : 0;
}

// Each entry of the search list in turn, but for the repeated ones; true
// with the found path in `candidate`.
bool search_entries(const Search &search, PathBuffer &candidate, const WCHAR *target) {
    SeenEntries seen(search.search_list);
    const WCHAR *position = search.search_list;
    // Each text is written, NUL-terminated, before it is read: nothing
    // needs clearing first.
    PathBuffer entry;
    while (position != nullptr) {
        WideView text = take_entry(position);
        if (seen.met_before(text)) {
            continue;
        }
        reserve(entry, text.size() + 1, target);
        reserve(candidate, candidate_size(search, text.size()), target);
        put_piece(candidate, candidate.units, text);
        std::size_t length = remove_enclosing_quotes(candidate.units, text.size(), entry.units);
        // When nothing is written the candidate is the entry as it stands,
        // without its closing quote.
        DWORD full_length = full_path_of(search, entry.units, candidate, target);
        if (full_length == 0) {
            put_piece(candidate, candidate.units, text.substr(0, length));
        }
        if (try_directory(search, candidate, full_length == 0 ? length : full_length)) {
            return true;
        }
    }
    return false;
}

// The directory of a name that has one, as one entry whatever it holds: a
// ';' in a typed name names that folder, never two, and a quote in it
// cannot change that. True with the found path in `candidate`.
bool search_typed_directory(const Search &search, PathBuffer &candidate, const WCHAR *target) {
    WideView directory(search.search_list);
    reserve(candidate, candidate_size(search, directory.size()), target);
    put_piece(candidate, candidate.units, directory);
    return try_directory(search, candidate, directory.size());
}

} // namespace

BOOL search_path(const WCHAR *target, LPWSTR *full_path) {
    return search_path_with_suffixes(target, nullptr, full_path);
}

BOOL search_path_with_suffixes(const WCHAR *target, const WCHAR *suffixes, LPWSTR *full_path) {
    // Its texts are written before they are read; zeroing them would cost
    // more than the rest of a short search.
    Search search;
    bool with_directory = wide_find_any(target, WIDE_LITERAL("/\\:")) != nullptr;
    if (!(with_directory ? set_up_directory_name(target, search)
                         : set_up_bare_name(target, search))) {
        return FALSE;
    }
    read_suffix_list(search, suffixes);
    trace_search(search);
    PathBuffer candidate;
    if (!(with_directory ? search_typed_directory(search, candidate, target)
                         : search_entries(search, candidate, target))) {
        return FALSE;
    }
    *full_path = wide_duplicate(candidate.units);
    if (*full_path == nullptr) {
        fatal_string_error(ERROR_OUTOFMEMORY, target);
    }
    return TRUE;
}
