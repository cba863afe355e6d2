// The calls the program makes that have nothing to do on this platform, in
// one place: each asks for something that is always so here, or keeps
// something nothing reads. The classes of the layer take them from here.
//
// CFileDialog takes a default extension, a filter and flags too, and
// ignores them: its dialog lists every file and never writes one.
#pragma once

// Members of the application object.
struct CInertAppCalls {
    // Settings would live under this key; the program keeps none.
    void SetRegistryKey(const char*) {}
    // Dialogs already have the platform's look.
    void Enable3dControlsStatic() {}
};

// Controls are always hosted in dialogs here.
inline void AfxEnableControlContainer()
{
}

// Members of a device context.
struct CInertDCCalls {
    // Pictures are copied unscaled, so the stretching mode changes nothing.
    int SetStretchBltMode(int mode) { return mode; }
};
