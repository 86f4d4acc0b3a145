// The usage text in English, written out rather than taken from the table,
// so that a fault in the table's own source shows in the runs that read it.
#pragma once

#include <string>

// Holds the exact bytes that runs asking for help or given bad options are expected to print, as
// one string joined from adjacent literals. Tests compare it whole with standard output, so a
// changed space or line break fails them. Each line must stay under 80 characters and end in a
// line feed, and the text must not end in two, which the English messages test checks before it
// runs the command. Being inline, it is one shared object however many test sources include the
// header.
inline const std::string USAGE_IN_ENGLISH =
    "Start a program, or open a document in the program normally used for files\n"
    "with that suffix.\n"
    "Usage:\n"
    "tovik [options] program_filename [...]\n"
    "tovik [options] document_filename\n"
    "\n"
    "Options:\n"
    "\"title\"        Specifies the title of the child windows.\n"
    "/d directory   Start the program in the specified directory.\n"
    "/b             Don't create a new console for the program.\n"
    "/i             Start the program with fresh environment variables.\n"
    "/min           Start the program minimized.\n"
    "/max           Start the program maximized.\n"
    "/low           Start the program in the idle priority class.\n"
    "/normal        Start the program in the normal priority class.\n"
    "/high          Start the program in the high priority class.\n"
    "/realtime      Start the program in the realtime priority class.\n"
    "/abovenormal   Start the program in the abovenormal priority class.\n"
    "/belownormal   Start the program in the belownormal priority class.\n"
    "/node n        Start the program on the specified NUMA node.\n"
    "/affinity mask Start the program with the specified affinity mask.\n"
    "/machine arch  Force using a specific architecture (x86,arm,amd64,arm64).\n"
    "/wait          Wait for the program to finish, then exit with its exit code.\n"
    "/unix          Use a Unix filename and start the file like Windows Explorer.\n"
    "/exec          Exec the specified file (for internal Zolt usage).\n"
    "/ProgIDOpen    Open a document using the specified progID.\n"
    "/?             Display this help and exit.\n";
