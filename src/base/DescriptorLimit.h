#pragma once
// The number of descriptors (files, sockets) the process may hold open.
// The program raises it to the system's hard limit at start; the remote
// server sizes its connection cap from it.

namespace mirtos {

// Raises the soft limit to the hard one; returns the limit then in force.
int raiseDescriptorLimit();
// The limit in force; a limit too large for an int is INT_MAX.
int descriptorLimit();

} // namespace mirtos
