// The shared library's entry. Loading it runs only the static initialisers of
// constant tables; nothing here opens a file or starts a thread.
#include "rezida.h"
