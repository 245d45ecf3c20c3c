#pragma once
// The browser control on Qt WebEngine (platform/widgets/WebView.h): pages run
// their scripts. This library is the only one that links Qt WebEngine.

// Called before the application object is made: the engine shares its
// graphics contexts, and runs without its sandbox when the process runs as
// root (the sandbox refuses root; any other user keeps it).
void prepareWebEngine();
// From then on createWebView makes controls on Qt WebEngine.
void installWebEngine();
