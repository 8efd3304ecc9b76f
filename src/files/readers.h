// Every dictionary file reader at once: closing them all, as the end of an
// interrupted run and the test listener do.
#pragma once

// Closes each reader that is open; the others are left alone.
void closereaders();
// Ends any JIS shift of the output and closes every reader: what an
// interrupted run undoes before it ends.
void closeall();
