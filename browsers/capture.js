// Runs before the page's own scripts, in the engines whose drivers keep no
// console log: notes every message written to the console, every uncaught
// error, failed load and unhandled rejection, and everything the
// Content-Security-Policy refuses, in window.__captured for the tests.
(() => {
    if (window.__captured) {
        return;
    }
    const seen = [];
    Object.defineProperty(window, "__captured", { value: seen });
    const note = (kind, text) => seen.push(`${kind}: ${text}`);
    for (const level of ["error", "warn", "info", "log", "debug"]) {
        const original = console[level];
        console[level] = function (...args) {
            note(`console.${level}`, args.map(String).join(" "));
            return original.apply(this, args);
        };
    }
    addEventListener(
        "error",
        (event) => note("error", event.message || `${event.target.tagName} failed to load`),
        true,
    );
    addEventListener("unhandledrejection", (event) => note("unhandled rejection", String(event.reason)));
    addEventListener("securitypolicyviolation", (event) =>
        note("refused", `${event.effectiveDirective} ${event.blockedURI}`),
    );
})();
