// The start of the page's script, the last of its files: the style sheet
// of the script's own, every event that the page listens to, and the first
// steps. The drill itself starts when its script, after this one, has run.

// The markup's line that says the drill has not started is for a page whose
// scripts never run, which the style shows after some seconds. Once this
// script runs, the drill says for itself whether it can start: the line
// goes, and the footer may say that the page works offline. That is a style
// sheet of the script's own, made as it runs, which a copy of the page
// saved with its document (as a browser saves a page, or as MHTML) does not
// keep: such a copy opened without scripts says again that they did not
// run, and promises nothing.
/* global controls, drill, speech, transcript, view */
const scripted = new CSSStyleSheet();
scripted.replaceSync("#not-started { display: none } #offline { display: inline }");
document.adoptedStyleSheets = [...document.adoptedStyleSheets, scripted];

const form = document.getElementById("answer-form");
const field = document.getElementById("answer");
form.addEventListener("submit", (event) => controls.submitted(event));
field.addEventListener("keydown", (event) => controls.keyPressed(event));
field.addEventListener("compositionstart", () => controls.composition(true));
field.addEventListener("compositionend", () => controls.composition(false));
document.getElementById("new-drill").addEventListener("click", () => drill.startNext());
// The transcript gets smaller when an on-screen keyboard opens, the screen
// turns or its text grows, or the control below it appears; the screen may
// get shorter without the transcript getting smaller, once it is as small
// as it goes.
new ResizeObserver(() => view.keepSoon()).observe(document.getElementById("transcript"));
addEventListener("resize", () => view.keepSoon());
document.addEventListener("DOMContentLoaded", () => drill.documentParsed());
addEventListener("load", () => speech.pageLoaded());

transcript.adopt();
speech.reset();
controls.show("answering", false);
