// The process's standard streams, where more than the buffered stream is
// needed.
#pragma once

// Drops whatever standard output still holds unwritten and sends it to
// standard error from here on: once standard output has failed, the one
// message that says so then goes through the ordinary writer. False when
// that cannot be done.
bool stdouttoerr();
