#pragma once
// The application the engine starts: creates the navigation engine, sets up the
// view from the screen figures the host passed in, and runs the loading scene.
namespace Velm::App {

// What the view's drawing surface is asked for.
struct ContextAttributes {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

class AppShell {
public:
    AppShell() = default;
    virtual ~AppShell() = default;

    virtual ContextAttributes initGLContextAttrs() const { return ContextAttributes(); }
    // Once, after the view exists; always true.
    virtual bool applicationDidFinishLaunching();
    virtual void applicationDidEnterBackground();
    virtual void applicationWillEnterForeground();
};

} // namespace Velm::App
