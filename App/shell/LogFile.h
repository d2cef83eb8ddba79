// The log file of a run: standard output, standard error and standard input are moved onto a
// file named after the start time in the program's log folder, so every diagnostic line of the
// process lands there. One file per start; the files of earlier starts stay.
#pragma once

#include <ctime>
#include <string>

// "Velmor-" followed by the local time as "YYYY-MM-dd HH:mm:ss" and ".log", where YYYY is the
// ISO 8601 week-based year: a start in the last days of December that falls into the first week
// of the next year carries that year's number.
std::string LogFileName(const std::tm& local);

// Makes the folder with any missing parents, removes a file of the name there and reopens the
// three standard streams onto the file, appending and created when missing. False, with the
// streams left where they were, when the folder or the file cannot be made.
bool RedirectOutputToLog(const std::string& folder, const std::string& name);
