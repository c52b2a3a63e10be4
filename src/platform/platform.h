// Platform services: everything the program asks of the operating system. The subsystems above
// include this header alone; each header it gathers covers one concern and says which side
// defines what: a backend ("backend"), one per build (linux/, win32/, os2/, dosx/), or the code
// that every backend shares ("shared", in shared/, some of it from what the backend supplies
// through backend.h). Only src/platform knows which system it runs on.
#pragma once

#include "platform/build.h"       // what the build is
#include "platform/errors.h"      // what a failed call of the system tells
#include "platform/files.h"       // file identity, file dates, text files, the pending error
#include "platform/flag_files.h"  // flag files and the job's lock
#include "platform/judgement.h"   // judging flag files and commands without acting, for the check
#include "platform/paths.h"       // paths and the program's directory
#include "platform/processes.h"   // running the processor
#include "platform/run_time.h"    // start and end, arguments, environment, console, heap, failures
#include "text/clock.h"           // the local date and time, which the toolkit reads
