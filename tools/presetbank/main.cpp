// harlowe-presetbank: writes the factory bank from its JSON source into a presets folder.

#include "basictools/CException.h"
#include "tools/presetbank/FactoryBank.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "Usage: harlowe-presetbank SOURCE.json PRESETS_FOLDER\n"
                     "Writes <folder>/<instrument>/Factory/<bank>/<preset> and <folder>/<instrument>/"
                     "presets.featured.xml.\n";
        return 2;
    }
    try
    {
        Quorvel::tools::FactoryBank bank = Quorvel::tools::LoadFactoryBank(argv[1]);
        if (!Quorvel::tools::WriteFactoryBank(bank, argv[2]))
            return 1;
        std::cout << "harlowe-presetbank: " << bank.mPresets.size() << " presets written\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "harlowe-presetbank: " << e.what() << "\n";
        return 1;
    }
}
