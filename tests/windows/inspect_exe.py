#!/usr/bin/env python3
"""Checks the Windows build of tovik without running it.

Usage: inspect_exe.py TOVIK_EXE TABLE.json...

The executable must be a PE32+ console program for x86-64 with no build
time in its header, that asks for address randomisation (with high
entropy), no execution of data and awareness of terminal servers, without
debug sections or toolchain identification, with read-only resources, that
imports only from system libraries, each service the command calls from
the library that holds it; it must carry a version resource with
the project's version and a manifest that asks for no elevation, names
Windows 10 and 11 and declares itself aware of long paths; and its string table must hold block 7 (ids 96 to 111) in
exactly the languages of the given tables, with ids 101, 103 and 104 equal
to the generator's texts and no other id. Prints what it found; exits with
1 and one line per fault when something is wrong.
"""
import fnmatch
import pathlib
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True
SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE_DIR / "messages"))
import generate_table  # noqa: E402

PE32_PLUS_MAGIC = 0x20B
MACHINE_AMD64 = 0x8664
SUBSYSTEM_CONSOLE = 3
DIRECTORY_IMPORT = 1
DIRECTORY_RESOURCE = 2
DIRECTORY_DELAY_IMPORT = 13
RT_STRING = 6
RT_VERSION = 16
RT_MANIFEST = 24
MESSAGE_BLOCK = 7  # ids 96 to 111
STRINGS_PER_BLOCK = 16

SYSTEM_LIBRARIES = (
    "kernel32.dll",
    "user32.dll",
    "advapi32.dll",
    "shell32.dll",
    "ole32.dll",
    "ntdll.dll",
    "msvcrt.dll",
    "ucrtbase.dll",
    "api-ms-win-crt-*.dll",
)
# Every service the command calls, with the library that holds it.
REQUIRED_IMPORTS = {
    "kernel32.dll": (
        # Launch, the shell route's retry and the wait.
        "GetBinaryTypeW CreateProcessW InitializeProcThreadAttributeList "
        "UpdateProcThreadAttribute DeleteProcThreadAttributeList SetConsoleCtrlHandler CreateJobObjectA "
        "SetInformationJobObject AssignProcessToJobObject WaitForSingleObject "
        "GetExitCodeProcess ExitProcess GetEnvironmentVariableW "
        # Search and Unix names.
        "NeedCurrentDirectoryForExePathW GetFullPathNameW GetFileAttributesW FindFirstFileW FindClose CreateFileW "
        "GetFinalPathNameByHandleW CloseHandle CompareStringW "
        # Messages and the console: the string table in the language chosen
        # for the user, and the code page that the reader of redirected
        # output decodes with.
        "FormatMessageW LocalFree GetStdHandle WriteConsoleW GetOEMCP WideCharToMultiByte "
        "WriteFile GetModuleHandleW GetProcAddress GetLastError SetLastError "
        "GetThreadUILanguage EnumResourceLanguagesExW FindResourceExW LoadResource "
        "LockResource SizeofResource GetConsoleOutputCP "
        # Trace.
        "GetTickCount GetCurrentProcessId GetCurrentThreadId GetProcessHeap HeapAlloc "
        "HeapReAlloc HeapFree IsBadStringPtrW "
        # The command's own split of its command line; the interpreter's folder;
        # the working directory of a failed launch.
        "GetCommandLineW GetSystemDirectoryW SetCurrentDirectoryW "
        # An image's own machine, for /machine where the attribute is refused.
        "ReadFile "
        # The standard handles that a child sharing the console inherits.
        "SetHandleInformation "
        # The folders the shell looks in before its registered applications.
        "GetWindowsDirectoryW"
    ).split(),
    # The messages of the shell's windows while waiting.
    "user32.dll": ["MsgWaitForMultipleObjects", "PeekMessageW", "DispatchMessageW"],
    # The shell's registered applications (App Paths).
    "advapi32.dll": ["RegGetValueW"],
    "shell32.dll": ["ShellExecuteExW"],
    "ole32.dll": ["CoInitializeEx"],
}
# The identifier that Windows 10 and 11 share in a manifest.
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
# Where a manifest declares that the program takes paths past MAX_PATH.
ASSEMBLY_V3 = "{urn:schemas-microsoft-com:asm.v3}"
WINDOWS_SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
LONG_PATH_AWARE = (
    f"./{ASSEMBLY_V3}application/{ASSEMBLY_V3}windowsSettings/"
    f"{WINDOWS_SETTINGS_2016}longPathAware"
)
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD
# The loader's protections and the terminal server's view that the image
# asks for, so that a toolchain change cannot drop one silently.
DLL_CHARACTERISTICS = {
    "HIGH_ENTROPY_VA": 0x0020,
    "DYNAMIC_BASE": 0x0040,
    "NX_COMPAT": 0x0100,
    "TERMINAL_SERVER_AWARE": 0x8000,
}
IMAGE_SCN_MEM_WRITE = 0x80000000
# What a compiler writes of itself into an object (the .ident text).
TOOLCHAIN_IDENTIFICATION = re.compile(rb"GCC: \(|clang version")


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = self.u32(0x3C)
        if data[pe : pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        coff = pe + 4
        self.machine = self.u16(coff)
        self.time_stamp = self.u32(coff + 4)
        section_count = self.u16(coff + 2)
        optional_size = self.u16(coff + 16)
        optional = coff + 20
        self.magic = self.u16(optional)
        self.subsystem = self.u16(optional + 68)
        self.dll_characteristics = self.u16(optional + 70)
        directory_count = self.u32(optional + 108)
        self.directories = [
            (self.u32(optional + 112 + 8 * i), self.u32(optional + 116 + 8 * i))
            for i in range(directory_count)
        ]
        table = optional + optional_size
        self.sections = []
        self.section_names = []
        self.section_flags = []
        for i in range(section_count):
            at = table + 40 * i
            virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from(
                "<IIII", data, at + 8
            )
            self.sections.append((virtual_address, max(virtual_size, raw_size), raw_offset))
            self.section_names.append(data[at : at + 8].rstrip(b"\0").decode("ascii", "replace"))
            self.section_flags.append(self.u32(at + 36))

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def u64(self, offset):
        return struct.unpack_from("<Q", self.data, offset)[0]

    def offset(self, rva):
        for virtual_address, size, raw_offset in self.sections:
            if virtual_address <= rva < virtual_address + size:
                return raw_offset + rva - virtual_address
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start : self.data.index(b"\0", start)].decode("ascii")


def imported_functions(image, thunk_rva):
    names = []
    at = image.offset(thunk_rva)
    while (entry := image.u64(at)) != 0:
        # The high bit marks an import by ordinal, which has no name.
        if entry >> 63:
            names.append(f"#{entry & 0xFFFF}")
        else:
            names.append(image.c_string((entry & 0x7FFFFFFF) + 2))
        at += 8
    return names


def imports(image):
    """Each imported library (lower case) with the names taken from it."""
    found = {}
    rva, _ = image.directory(DIRECTORY_IMPORT)
    at = image.offset(rva) if rva else None
    while at is not None:
        lookup, _, _, name, address = struct.unpack_from("<IIIII", image.data, at)
        if name == 0:
            break
        found.setdefault(image.c_string(name).lower(), []).extend(
            imported_functions(image, lookup or address)
        )
        at += 20
    rva, _ = image.directory(DIRECTORY_DELAY_IMPORT)
    at = image.offset(rva) if rva else None
    while at is not None:
        _, name, _, _, names, _, _, _ = struct.unpack_from("<8I", image.data, at)
        if name == 0:
            break
        found.setdefault(image.c_string(name).lower(), []).extend(imported_functions(image, names))
        at += 32
    return found


def resource_entries(image, base, offset):
    """The (id or name, is directory, offset) entries of one resource directory."""
    at = base + offset
    named, numbered = image.u16(at + 12), image.u16(at + 14)
    entries = []
    for i in range(named + numbered):
        key, target = struct.unpack_from("<II", image.data, at + 16 + 8 * i)
        name = f"name@{key & 0x7FFFFFFF:#x}" if key >> 31 else key
        entries.append((name, bool(target >> 31), target & 0x7FFFFFFF))
    return entries


def resources(image, type_id):
    """{resource id: {LANGID: bytes}} of one resource type."""
    rva, _ = image.directory(DIRECTORY_RESOURCE)
    if rva == 0:
        return {}
    base = image.offset(rva)
    found = {}
    for type_key, _, type_offset in resource_entries(image, base, 0):
        if type_key != type_id:
            continue
        for resource_id, _, id_offset in resource_entries(image, base, type_offset):
            for langid, _, data_offset in resource_entries(image, base, id_offset):
                data_rva, size = struct.unpack_from("<II", image.data, base + data_offset)
                start = image.offset(data_rva)
                found.setdefault(resource_id, {})[langid] = image.data[start : start + size]
    return found


def string_blocks(image):
    """{block id: {LANGID: bytes of the block}} of the string table."""
    return resources(image, RT_STRING)


def block_strings(block):
    """The 16 texts of a string block: each a length in units, then the units."""
    texts, at = [], 0
    for _ in range(STRINGS_PER_BLOCK):
        (length,) = struct.unpack_from("<H", block, at)
        at += 2
        texts.append(block[at : at + 2 * length].decode("utf-16-le", "surrogatepass"))
        at += 2 * length
    return texts


def is_system_library(name):
    return any(fnmatch.fnmatch(name, pattern) for pattern in SYSTEM_LIBRARIES)


def check_header(image, faults):
    if image.magic != PE32_PLUS_MAGIC:
        faults.append(f"optional header magic {image.magic:#x}, not PE32+ ({PE32_PLUS_MAGIC:#x})")
    if image.machine != MACHINE_AMD64:
        faults.append(f"machine {image.machine:#x}, not x86-64 ({MACHINE_AMD64:#x})")
    if image.subsystem != SUBSYSTEM_CONSOLE:
        faults.append(f"subsystem {image.subsystem}, not console ({SUBSYSTEM_CONSOLE})")


def check_time_stamp(image, faults):
    # A build time in the header would make two builds differ.
    if image.time_stamp != 0:
        faults.append(f"time stamp {image.time_stamp} in the header, not 0")


def check_dll_characteristics(image, faults):
    missing = [
        name for name, bit in DLL_CHARACTERISTICS.items() if not image.dll_characteristics & bit
    ]
    if missing:
        faults.append(
            f"DllCharacteristics {image.dll_characteristics:#06x} lacks " + " ".join(missing)
        )
    print(f"DllCharacteristics {image.dll_characteristics:#06x}")


def check_read_only_resources(image, faults):
    for name, flags in zip(image.section_names, image.section_flags):
        if name == ".rsrc" and flags & IMAGE_SCN_MEM_WRITE:
            faults.append(f"the resource section is writable (characteristics {flags:#010x})")


def check_no_identification(image, faults):
    found = sorted({match.group() for match in TOOLCHAIN_IDENTIFICATION.finditer(image.data)})
    if found:
        faults.append("toolchain identification left: " + " ".join(map(repr, found)))


def check_sections(image, faults):
    # Long section names ("/4") are offsets into a symbol string table,
    # which only debug sections need.
    debug = [name for name in image.section_names if name.startswith((".debug", "/"))]
    if debug:
        faults.append("debug sections left: " + " ".join(debug))
    print(f"sections: {' '.join(image.section_names)}")


def check_imports(image, faults):
    found = imports(image)
    for library in sorted(found):
        print(f"imports {library}: {' '.join(sorted(found[library]))}")
        if not is_system_library(library):
            faults.append(f"imports from {library}, which is not a system library")
    for library, functions in REQUIRED_IMPORTS.items():
        for function in functions:
            if function not in found.get(library, []):
                faults.append(f"does not import {function} from {library}")


def version_nodes(data, at=0):
    """Yields (key, value bytes, type) of a version tree, depth first."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end : key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6 : key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    # A text value counts UTF-16 units, a binary one bytes.
    value_size = value_length * 2 if value_type == 1 else value_length
    yield key, data[value_at : value_at + value_size], value_type
    child = (value_at + value_size + 3) & ~3
    while child < end:
        yield from version_nodes(data, child)
        (child_length,) = struct.unpack_from("<H", data, child)
        child = (child + child_length + 3) & ~3


def project_version():
    """The version of the latest changelog entry, the version's one place."""
    text = (SOURCE_DIR / "debian" / "changelog").read_text()
    return re.match(r"tovik \(([0-9.]+)\) ", text).group(1)


def check_version(image, faults):
    blocks = [
        data for languages in resources(image, RT_VERSION).values() for data in languages.values()
    ]
    if len(blocks) != 1:
        faults.append(f"{len(blocks)} version resources, expected one")
        return
    nodes = list(version_nodes(blocks[0]))
    expected = project_version()
    key, fixed, _ = nodes[0]
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if key != "VS_VERSION_INFO" or signature != VS_FIXEDFILEINFO_SIGNATURE:
        faults.append("the version resource has no fixed file information")
        return
    numbers = [int(part) for part in expected.split(".")] + [0]
    for name, ms, ls in (("file", file_ms, file_ls), ("product", product_ms, product_ls)):
        found = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
        if found != numbers[:4]:
            faults.append(f"{name} version {found}, expected {numbers[:4]}")
    texts = {
        key: value.decode("utf-16-le").rstrip("\0") for key, value, kind in nodes if kind == 1
    }
    wanted = (("ProductName", "tovik"), ("ProductVersion", expected), ("FileVersion", expected))
    for key, value in wanted:
        if texts.get(key) != value:
            faults.append(f"version text {key} is {texts.get(key)!r}, expected {value!r}")
    print(f"version {texts.get('ProductName')} {texts.get('ProductVersion')}")


def check_manifest(image, faults):
    manifests = resources(image, RT_MANIFEST)
    if list(manifests) != [1] or len(manifests[1]) != 1:
        faults.append(f"manifests {sorted(manifests)}, expected only id 1")
        return
    root = ElementTree.fromstring(next(iter(manifests[1].values())))
    def attributes(tag, name):
        return [element.get(name) for element in root.iter() if element.tag.endswith("}" + tag)]

    levels = attributes("requestedExecutionLevel", "level")
    systems = attributes("supportedOS", "Id")
    if levels != ["asInvoker"]:
        faults.append(f"requested execution levels {levels}, expected ['asInvoker']")
    if WINDOWS_10_AND_11 not in systems:
        faults.append(f"the manifest does not name Windows 10 and 11 ({WINDOWS_10_AND_11})")
    long_paths = [element.text.strip() for element in root.findall(LONG_PATH_AWARE) if element.text]
    if long_paths != ["true"]:
        faults.append(f"longPathAware {long_paths}, expected ['true'] in the 2016 settings")
    print(
        f"manifest: level {' '.join(filter(None, levels))}, supported {' '.join(systems)}, "
        f"longPathAware {' '.join(long_paths)}"
    )


def check_messages(image, tables, faults):
    blocks = string_blocks(image)
    if set(blocks) != {MESSAGE_BLOCK}:
        faults.append(f"string blocks {sorted(blocks)}, expected only [{MESSAGE_BLOCK}]")
    languages = blocks.get(MESSAGE_BLOCK, {})
    missing = sorted(set(tables) - set(languages))
    extra = sorted(set(languages) - set(tables))
    if missing:
        faults.append("languages missing: " + " ".join(f"{langid:#06x}" for langid in missing))
    if extra:
        faults.append("languages unexpected: " + " ".join(f"{langid:#06x}" for langid in extra))
    first_id = (MESSAGE_BLOCK - 1) * STRINGS_PER_BLOCK
    for langid in sorted(set(tables) & set(languages)):
        texts = block_strings(languages[langid])
        for index, text in enumerate(texts):
            message_id = str(first_id + index)
            if message_id in generate_table.MESSAGE_IDS:
                expected = generate_table.resolve_text(tables, langid, message_id)
                if text != expected:
                    faults.append(f"{langid:#06x}/{message_id}: text differs from the table")
            elif text:
                faults.append(f"{langid:#06x}/{message_id}: unexpected string")
    print(f"string block {MESSAGE_BLOCK}: {len(languages)} languages")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as executable:
        image = Image(executable.read())
    tables = generate_table.load_tables(sys.argv[2:])
    faults = []
    check_header(image, faults)
    check_time_stamp(image, faults)
    check_dll_characteristics(image, faults)
    check_sections(image, faults)
    check_read_only_resources(image, faults)
    check_no_identification(image, faults)
    check_imports(image, faults)
    check_version(image, faults)
    check_manifest(image, faults)
    check_messages(image, tables, faults)
    for fault in faults:
        print(f"inspect_exe: {sys.argv[1]}: {fault}", file=sys.stderr)
    if faults:
        sys.exit(1)
    print(f"{sys.argv[1]}: ok")


if __name__ == "__main__":
    main()
