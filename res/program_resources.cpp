/*
 * Registers the program's generated XML resources, then its images, with one memory provider.
 */
#include "res/program_resources.h"

// Defined by the generated sources.
void RegisterProgramXml(SOUI::SResProviderMem& provider);
void RegisterProgramImages(SOUI::SResProviderMem& provider);

void BrimlaRegisterProgramResources(SOUI::SResProviderMem& provider) {
    RegisterProgramXml(provider);
    RegisterProgramImages(provider);
}
