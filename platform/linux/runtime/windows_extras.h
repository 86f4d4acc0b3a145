// Linux backend: the Windows names that only this layer uses, beside the
// boundary of platform/windows_api.h, which holds what the core names. They
// are the error numbers the layer reports and the values its services give
// back, which the core passes on without naming them.
#pragma once

#include "platform/windows_api.h"

// Error numbers, as the Windows system reports them.
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_NO_PROC_SLOTS = 89;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;
// A desktop application that is set to open a document but cannot be
// started ("the operating system cannot run" it).
constexpr DWORD ERROR_EXE_MARKED_INVALID = 192;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_EXE_MACHINE_TYPE_MISMATCH = 216;
constexpr DWORD ERROR_NO_DATA = 232;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
// An image that runs here, but not as the machine that /machine forces.
constexpr DWORD ERROR_IMAGE_MACHINE_TYPE_MISMATCH = 706;
// The watcher that guards a waited child ended before the child did.
constexpr DWORD ERROR_PROCESS_ABORTED = 1067;
constexpr DWORD ERROR_CANT_ACCESS_FILE = 1920;

// The shell's error numbers in hInstApp that only this layer gives.
constexpr DWORD SE_ERR_FNF = 2;
constexpr DWORD SE_ERR_PNF = 3;
constexpr DWORD SE_ERR_ACCESSDENIED = 5;

// Answers of the process services.
constexpr DWORD SCS_32BIT_BINARY = 0;
constexpr DWORD SCS_64BIT_BINARY = 6;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr HRESULT S_OK = 0;

// Files.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

// Text comparison.
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_GREATER_THAN = 3;

// Messages and the console.
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr UINT CP_UTF8 = 65001;
// The code page of a locale that names no codeset, and of the C locale.
constexpr UINT CP_US_ASCII = 20127;
