#!/usr/bin/python3
"""A small browser for WebKitWebDriver: each window that a session asks for
is one web view and nothing else, so that the page's viewport is the
window's size, down to a phone's width, which MiniBrowser does not go to.
WebKitWebDriver starts it as its browser.

    webkit_host.py --capture SCRIPT [--automation]

SCRIPT runs in every document before the document's own scripts. What the
web views log to their console goes to standard error. A test asks the
browser for what WebDriver has no command for from a document, with
webkit.messageHandlers.host.postMessage(request), where request is one of

    {"preload": SOURCE}  run SOURCE in every document loaded from now on
    {"preload": null}    stop running all of those
    {"dark": true}       prefer a dark colour scheme (false: a light one)
    {"scripts": false}   run no page's scripts from the next load on (true: run them)
    {"clear": "cache"}   empty the HTTP cache

and sets window.__host to {"done": true} in the document once it has.
"""

import argparse
import json

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402

NAME = "spelldrill-webview"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--capture", required=True)
    parser.add_argument("--automation", action="store_true")
    options = parser.parse_args()

    with open(options.capture, encoding="utf-8") as script:
        capture = script.read()
    content = WebKit2.UserContentManager()
    context = WebKit2.WebContext.get_default()
    context.set_automation_allowed(True)

    def run_before_the_page(source):
        content.add_script(
            WebKit2.UserScript.new(
                source,
                WebKit2.UserContentInjectedFrames.ALL_FRAMES,
                WebKit2.UserScriptInjectionTime.START,
                None,
                None,
            )
        )

    def answer(view, then=None):
        """Tells the document that its request is done, and then does `then`."""
        done = (lambda *_: then()) if then else None
        view.evaluate_javascript("window.__host = {done: true};", -1, None, None, None, done, None)

    def request(_, message):
        asked = json.loads(message.get_js_value().to_json(0))
        view = views[-1]
        if "preload" in asked:
            if asked["preload"] is None:
                content.remove_all_scripts()
                run_before_the_page(capture)
            else:
                run_before_the_page(asked["preload"])
            answer(view)
        elif "dark" in asked:
            Gtk.Settings.get_default().props.gtk_application_prefer_dark_theme = asked["dark"]
            answer(view)
        elif "scripts" in asked:
            def switch():
                scripts["enabled"] = asked["scripts"]
                for each in views:
                    each.get_settings().set_enable_javascript(scripts["enabled"])

            # The document that asked hears that it is done only while its
            # scripts run.
            if asked["scripts"]:
                switch()
                answer(view)
            else:
                answer(view, switch)
        elif asked.get("clear") == "cache":
            kinds = WebKit2.WebsiteDataTypes.DISK_CACHE | WebKit2.WebsiteDataTypes.MEMORY_CACHE
            manager = context.get_website_data_manager()
            manager.clear(kinds, 0, None, lambda *_: answer(view))

    run_before_the_page(capture)
    content.register_script_message_handler("host")
    content.connect("script-message-received::host", request)

    views = []
    scripts = {"enabled": True}

    def new_view(_):
        view = WebKit2.WebView(web_context=context, user_content_manager=content, is_controlled_by_automation=True)
        view.get_settings().set_enable_write_console_messages_to_stdout(True)
        view.get_settings().set_enable_javascript(scripts["enabled"])
        window = Gtk.Window(title=NAME)
        window.set_default_size(1024, 768)
        window.add(view)
        views.append(view)

        def closed(_):
            views.remove(view)
            window.destroy()
            if not views:
                Gtk.main_quit()

        view.connect("close", closed)
        window.show_all()
        return view

    def started(_, session):
        info = WebKit2.ApplicationInfo()
        info.set_name(NAME)
        info.set_version(1, 0, 0)
        session.set_application_info(info)
        session.connect("create-web-view", new_view)

    context.connect("automation-started", started)
    Gtk.main()


main()
