#pragma once
// The control panel bound to the command model: its buttons and switches
// show their commands' status and give them; the entry's keys, lists,
// frames and bars give theirs.

namespace mirtos {

class CommandBinding;
class frmCtl;

void bindPanel(CommandBinding &binding, frmCtl &panel);

} // namespace mirtos
