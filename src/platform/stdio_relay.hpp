// A relay in front of a piped standard stream: the process writes into a
// private pipe, and a thread of its own copies that on to the real stream.
// Once the real stream's reader has gone the thread keeps draining and drops
// what it reads, so the process's writes keep succeeding.
#pragma once

namespace gw::platform {

enum class StdStream { Out, Err };

// Puts a relay in front of the stream when it is a pipe: true when a relay
// now runs; false (and nothing changed) otherwise.
bool relay_std_stream(StdStream stream);

// Ends the relays this process started, once what was written has been copied
// on: the streams then write to the null device. For a process about to end
// that wants its last output delivered; waits at most two seconds.
void finish_std_relays();

}  // namespace gw::platform
