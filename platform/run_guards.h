// The run's own checks on its standard output.
#pragma once

// Flushes standard output and, when that fails, keeps why for the check at exit: the C library
// drops what it could not write, and with it the error.
void flushStandardOutput();

// Called right after a write to standard output: when it has failed, keeps why, as
// flushStandardOutput does.
void noteOutputFailure();

// Called first by each program: closed standard descriptors are filled, and a file size limit
// and a failed standard output are reported.
void prepareRun(const char* programName);

// The exit status when standard output could not be written; 1 unless set.
void setOutputFailureStatus(int status);
