// Compiled as the viewer's windows are, so that the build fails once their
// sources could reach past the layers they use: the window layer's own
// headers under platform/detail/, the toolkit's and the DICOM library's
// detail/ stay out of their sight.
#if __has_include("platform/detail/text.h") || __has_include("platform/detail/modal_owner.h")
#error "the viewer's targets see the window layer's own headers"
#endif
#if __has_include("dicom/detail/mapped_bytes.h") || __has_include("dicom/detail/element_store.h")
#error "the viewer's targets see the DICOM library's own headers"
#endif
#if __has_include(<wx/window.h>) || __has_include(<gtk/gtk.h>)
#error "the viewer's targets see the toolkit's headers"
#endif
// What they are meant to see, so that the checks above pass for want of
// those headers alone, not of every include directory.
#if !__has_include("platform/wnd.h") || !__has_include("viewer/main_frame.h")
#error "the viewer's targets no longer see the window layer's headers"
#endif
