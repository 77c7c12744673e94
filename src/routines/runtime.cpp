// The runtime object and QUIT.
#include "routines/runtime.h"

#include "runtime/failure.h"

namespace qv {

Runtime::Runtime(Platform& p, DosFs& f)
    : platform(p),
      fs(f),
      display(p),
      keyboard(p, display, registry, procs),
      gets(display, keyboard),
      tables(f, status, [&p] {
        const CivilDate d = p.today();  // table headers carry the platform's date
        return Ymd{d.year, d.month, d.day};
      }) {}

void Runtime::quit() {
  tables.close_all();
  display.present();
  throw ProgramEnd{0};
}

}  // namespace qv
