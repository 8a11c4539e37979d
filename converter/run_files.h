// The files of one run: the sources it was given and the destinations it has written, so that
// no file of the run is written over the source of another.
#pragma once

#include <cstdint>

// A file of the run: its number and its path as given; number 0 for none.
struct RunFile {
    int32_t number;
    const char* path;
};

// Looks up what each source of the run is, before the first is read; the paths stay valid for
// the whole run and are numbered from 1.
void noteRunSources(char* const* paths, int count);

// The source of another file of the run that `path` names after its links, one that is not the
// same file as the source of the file in progress (fileNumber); none when there is no such file.
RunFile otherRunSourceAt(const char* path);

// The earlier file of the run, from a source that is not the same file as that of the file in
// progress, that has written what `path` names after its links; none when there is no such file.
RunFile earlierWriterOf(const char* path);

// The write step's guard: reports at the text's start (reportAt) when the destination of the file
// in progress is the source of another file of the run or a destination that an earlier file, from
// another source, has written.
void refuseWritingOverRunFiles();

// The file in progress has written its destination.
void noteDestinationWritten();

// In the check modes: the file in progress, past the write step's guard, counts as having written
// its destination, which is what the guard found.
void noteDestinationAsIfWritten();

// Forgets the run's files.
void forgetRunFiles();
