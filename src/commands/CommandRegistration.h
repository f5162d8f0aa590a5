#pragma once

// Enters the program's commands in the command registry, in the order of the command table
// (deselect, select, new, delete, translate, set, connect, save, load, newscene, setkey,
// remkey, edit, editcurve, parent, then the assembly and wiring commands). The start-up calls
// it once before any command line runs; calling it again only overwrites the same entries.
class CommandRegistration {
public:
    static void registerAll();
};
