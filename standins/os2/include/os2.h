// The part of the OS/2 DOSCALLS interface that the OS/2 backend uses, declared from its
// documentation for the stand-in that provides it on the host (the files of standins/os2). It
// has the name of the system's own header, so that the backend includes it as it would the real
// one; a build with a real OS/2 toolchain finds that header instead and links the system's
// DOSCALLS in place of the stand-in.
#pragma once

#include <cstdint>

using BYTE = uint8_t;
using UCHAR = uint8_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using ULONG = uint32_t;
using LONG = int32_t;
using APIRET = ULONG;
using PVOID = void*;
using PCHAR = char*;
using PSZ = char*;
using PCSZ = const char*;
using PULONG = ULONG*;
using HFILE = ULONG;
using PHFILE = HFILE*;
using HDIR = ULONG;
using PHDIR = HDIR*;
using HMODULE = ULONG;
using BOOL32 = ULONG;

// Return codes.
inline constexpr APIRET NO_ERROR = 0;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
inline constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr APIRET ERROR_ACCESS_DENIED = 5;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr APIRET ERROR_INVALID_DRIVE = 15;
inline constexpr APIRET ERROR_NO_MORE_FILES = 18;
inline constexpr APIRET ERROR_BAD_LENGTH = 24;
inline constexpr APIRET ERROR_WRITE_FAULT = 29;
inline constexpr APIRET ERROR_READ_FAULT = 30;
inline constexpr APIRET ERROR_SHARING_VIOLATION = 32;
inline constexpr APIRET ERROR_LOCK_VIOLATION = 33;
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;
inline constexpr APIRET ERROR_INTERRUPT = 95;
inline constexpr APIRET ERROR_OPEN_FAILED = 110;
inline constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
inline constexpr APIRET ERROR_DISK_FULL = 112;
inline constexpr APIRET ERROR_INVALID_NAME = 123;
inline constexpr APIRET ERROR_INVALID_LEVEL = 124;
inline constexpr APIRET ERROR_BAD_EXE_FORMAT = 193;
inline constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;

// --- Files ---------------------------------------------------------------------------------

inline constexpr ULONG FILE_NORMAL = 0x0000;
inline constexpr ULONG FILE_READONLY = 0x0001;
inline constexpr ULONG FILE_HIDDEN = 0x0002;
inline constexpr ULONG FILE_SYSTEM = 0x0004;
inline constexpr ULONG FILE_DIRECTORY = 0x0010;
inline constexpr ULONG FILE_ARCHIVED = 0x0020;
// DosFindFirst: an entry must have the attributes of these bits, shifted up by 8.
inline constexpr ULONG MUST_HAVE_READONLY = FILE_READONLY << 8;
inline constexpr ULONG MUST_HAVE_HIDDEN = FILE_HIDDEN << 8;
inline constexpr ULONG MUST_HAVE_SYSTEM = FILE_SYSTEM << 8;
inline constexpr ULONG MUST_HAVE_DIRECTORY = FILE_DIRECTORY << 8;
inline constexpr ULONG MUST_HAVE_ARCHIVED = FILE_ARCHIVED << 8;

// DosOpen: what to do when the file exists (low nibble) and when it does not (high nibble).
inline constexpr ULONG OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
inline constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
inline constexpr ULONG OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002;
inline constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
inline constexpr ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;

inline constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
inline constexpr ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
inline constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
inline constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
inline constexpr ULONG OPEN_SHARE_DENYWRITE = 0x0020;
inline constexpr ULONG OPEN_SHARE_DENYREAD = 0x0030;
inline constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
inline constexpr ULONG OPEN_FLAGS_NOINHERIT = 0x0080;
inline constexpr ULONG OPEN_FLAGS_FAIL_ON_ERROR = 0x2000;

// The action DosOpen took.
inline constexpr ULONG FILE_EXISTED = 1;
inline constexpr ULONG FILE_CREATED = 2;
inline constexpr ULONG FILE_TRUNCATED = 3;

inline constexpr ULONG FILE_BEGIN = 0;
inline constexpr ULONG FILE_CURRENT = 1;
inline constexpr ULONG FILE_END = 2;

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET DosWrite(HFILE hFile, PVOID pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET DosClose(HFILE hFile);
APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
APIRET DosSetFileSize(HFILE hFile, ULONG cbSize);
APIRET DosDelete(PCSZ pszFile);

// DosSetFileLocks: unlocks the first range (if any), then locks the second (if any), each of
// lRange bytes from lOffset, which may lie past the end of the file. A shared lock (flag bit 0)
// lets other shared locks of the same bytes be taken, an exclusive one none; ERROR_LOCK_VIOLATION
// when a lock of another handle stands in the way after `timeout` milliseconds.
struct FILELOCK {
  LONG lOffset;
  LONG lRange;
};
using PFILELOCK = FILELOCK*;
inline constexpr ULONG LOCK_SHARED = 0x01;
APIRET DosSetFileLocks(HFILE hFile, PFILELOCK pflUnlock, PFILELOCK pflLock, ULONG timeout,
                       ULONG flags);

// DosQueryHType: the class of the handle in the low byte of the type, with bit 15 set for a
// remote one; for a local character device the attribute word of its driver.
inline constexpr ULONG HANDTYPE_FILE = 0x0000;
inline constexpr ULONG HANDTYPE_DEVICE = 0x0001;
inline constexpr ULONG HANDTYPE_PIPE = 0x0002;
inline constexpr ULONG HANDTYPE_NETWORK = 0x8000;
inline constexpr ULONG DEVINFO_STDIN = 0x0001;
inline constexpr ULONG DEVINFO_STDOUT = 0x0002;
inline constexpr ULONG DEVINFO_NUL = 0x0004;
inline constexpr ULONG DEVINFO_CHARACTER = 0x8000;

APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr);

// --- Directory search and path information ------------------------------------------------

// A date and a time as the file system keeps them: local time, seconds halved.
struct FDATE {
  USHORT day : 5;
  USHORT month : 4;
  USHORT year : 7;  // since 1980
};
struct FTIME {
  USHORT twosecs : 5;
  USHORT minutes : 6;
  USHORT hours : 5;
};

inline constexpr ULONG CCHMAXPATH = 260;
inline constexpr ULONG CCHMAXPATHCOMP = 256;

// Level 1 (FIL_STANDARD) search result.
struct FILEFINDBUF3 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  char achName[CCHMAXPATHCOMP];
};

inline constexpr HDIR HDIR_CREATE = 0xFFFFFFFF;
inline constexpr ULONG FIL_STANDARD = 1;
inline constexpr ULONG FIL_QUERYFULLNAME = 5;

// Level 1 (FIL_STANDARD) information of an open file. DosSetFileInfo leaves a date whose date
// and time are both 0 as it is, and does not set the sizes.
struct FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
};

APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
APIRET DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);

// flAttribute: may-have bits and must-have bits; bit 3 (volume label) is reserved and must be 0.
// *pcFileNames asks for at most that many entries (at least 1) and tells how many came, one
// after another in the buffer, each at its predecessor's oNextEntryOffset (0 in the last), as
// many as fit. ERROR_NO_MORE_FILES when none matches; a search that fails holds no handle.
APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel);
// The entries after those given so far, as DosFindFirst gives them; ERROR_NO_MORE_FILES when
// none is left, and the handle stays open until DosFindClose.
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET DosFindClose(HDIR hDir);
// FIL_QUERYFULLNAME: the fully qualified name of a file or directory, which need not exist.
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);

// --- Date and time --------------------------------------------------------------------------

struct DATETIME {
  UCHAR hours;
  UCHAR minutes;
  UCHAR seconds;
  UCHAR hundredths;
  UCHAR day;
  UCHAR month;
  USHORT year;
  SHORT timezone;
  UCHAR weekday;  // 0 = Sunday
};

APIRET DosGetDateTime(DATETIME* pdt);

// --- Processes ------------------------------------------------------------------------------

// The process information block. pib_pchenv points to the environment strings ("NAME=value",
// each ended by a zero byte, an empty string after the last); pib_pchcmd to the argument strings:
// the program name and the command tail, each ended by a zero byte, and one more zero byte.
struct PIB {
  ULONG pib_ulpid;
  ULONG pib_ulppid;
  HMODULE pib_hmte;
  PCHAR pib_pchcmd;
  PCHAR pib_pchenv;
  ULONG pib_flstatus;
  ULONG pib_ultype;
};
struct TIB {
  PVOID tib_pexchain;
  PVOID tib_pstack;
  PVOID tib_pstacklimit;
  PVOID tib_ptib2;
  ULONG tib_version;
  ULONG tib_ordinal;
};

struct RESULTCODES {
  ULONG codeTerminate;  // TC_*
  ULONG codeResult;     // the child's DosExit result when it ended normally
};

inline constexpr ULONG EXEC_SYNC = 0;
inline constexpr ULONG TC_EXIT = 0;
inline constexpr ULONG TC_HARDERROR = 1;
inline constexpr ULONG TC_TRAP = 2;
inline constexpr ULONG TC_KILLPROCESS = 3;
inline constexpr ULONG TC_EXCEPTION = 4;

inline constexpr ULONG EXIT_THREAD = 0;
inline constexpr ULONG EXIT_PROCESS = 1;

APIRET DosGetInfoBlocks(TIB** pptib, PIB** pppib);
APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);
// pArg: the argument strings as in PIB::pib_pchcmd; pEnv null inherits the environment. On a
// failed start pObjname receives the name that caused it.
APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                  RESULTCODES* pRes, PCSZ pName);
[[noreturn]] void DosExit(ULONG action, ULONG result);
APIRET DosSleep(ULONG msec);

// --- Exceptions -----------------------------------------------------------------------------

inline constexpr ULONG XCPT_CONTINUE_SEARCH = 0x00000000;
inline constexpr ULONG XCPT_CONTINUE_EXECUTION = 0xFFFFFFFF;

inline constexpr ULONG XCPT_GUARD_PAGE_VIOLATION = 0x80000001;
inline constexpr ULONG XCPT_UNABLE_TO_GROW_STACK = 0x80010001;
inline constexpr ULONG XCPT_ACCESS_VIOLATION = 0xC0000005;
inline constexpr ULONG XCPT_ILLEGAL_INSTRUCTION = 0xC000001C;
inline constexpr ULONG XCPT_FLOAT_DENORMAL_OPERAND = 0xC0000094;
inline constexpr ULONG XCPT_FLOAT_DIVIDE_BY_ZERO = 0xC0000095;
inline constexpr ULONG XCPT_FLOAT_INEXACT_RESULT = 0xC0000096;
inline constexpr ULONG XCPT_FLOAT_INVALID_OPERATION = 0xC0000097;
inline constexpr ULONG XCPT_FLOAT_OVERFLOW = 0xC0000098;
inline constexpr ULONG XCPT_FLOAT_STACK_CHECK = 0xC0000099;
inline constexpr ULONG XCPT_FLOAT_UNDERFLOW = 0xC000009A;
inline constexpr ULONG XCPT_INTEGER_DIVIDE_BY_ZERO = 0xC000009B;
inline constexpr ULONG XCPT_INTEGER_OVERFLOW = 0xC000009C;
inline constexpr ULONG XCPT_PRIVILEGED_INSTRUCTION = 0xC000009D;

inline constexpr ULONG EXCEPTION_MAXIMUM_PARAMETERS = 4;

struct EXCEPTIONREPORTRECORD {
  ULONG ExceptionNum;
  ULONG fHandlerFlags;
  EXCEPTIONREPORTRECORD* NestedExceptionReportRecord;
  PVOID ExceptionAddress;
  ULONG cParameters;
  uintptr_t ExceptionInfo[EXCEPTION_MAXIMUM_PARAMETERS];  // for an access violation: kind, address
};

// The registers at the exception, as far as the backend reads them.
struct CONTEXTRECORD {
  ULONG ContextFlags;
  uintptr_t ctx_RegEip;
  uintptr_t ctx_RegEsp;
};

struct EXCEPTIONREGISTRATIONRECORD;
using ERR = ULONG (*)(EXCEPTIONREPORTRECORD* report, EXCEPTIONREGISTRATIONRECORD* registration,
                      CONTEXTRECORD* context, PVOID dispatcher_context);
struct EXCEPTIONREGISTRATIONRECORD {
  EXCEPTIONREGISTRATIONRECORD* prev_structure;
  ERR ExceptionHandler;
};

// Puts the record at the head of the thread's chain of handlers; the newest handler is asked
// first, and one that answers XCPT_CONTINUE_SEARCH passes the exception on. OS/2 wants the
// record on the stack; the stand-in does not check where it is.
APIRET DosSetExceptionHandler(EXCEPTIONREGISTRATIONRECORD* pERegRec);
APIRET DosUnsetExceptionHandler(EXCEPTIONREGISTRATIONRECORD* pERegRec);
