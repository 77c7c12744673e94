// The runtime object and QUIT.
#include "runtime/runtime.h"

#include "runtime/failure.h"

namespace qv {

Runtime::Runtime(Platform& p, DosFs& f)
    : platform(p), fs(f), screen(p), keyboard(p, screen, registry), gets(screen, keyboard) {}

void Runtime::quit() {
  tables.close_all();
  screen.present();
  throw ProgramEnd{0};
}

}  // namespace qv
