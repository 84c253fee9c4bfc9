// How ESLint reads the page's script (web/page/, its files joined in one
// script, each naming with /* global */ what it takes from the others and
// with /* exported */ what it gives them) and the site's worker (web/sw.js):
// ESLint's recommended rules, and the names that the browser gives each.
import js from "@eslint/js";
import globals from "globals";

export default [
    js.configs.recommended,
    {
        languageOptions: { ecmaVersion: 2025, sourceType: "script" },
        linterOptions: { reportUnusedDisableDirectives: "error" },
        rules: {
            "no-var": "error",
            "prefer-const": "error",
            eqeqeq: "error",
        },
    },
    { files: ["**/page/*.js"], languageOptions: { globals: globals.browser } },
    { files: ["**/sw.js"], languageOptions: { globals: globals.serviceworker } },
];
