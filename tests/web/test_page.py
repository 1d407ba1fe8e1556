#!/usr/bin/python3
"""The page in a real browser: Debian's chromium, headless, driven through
chromedriver by python3-selenium.

The page is served from 127.0.0.1 by a server of this script on a free port
and also opened from file://. Under en-US and de-DE, tables of key sequences
give the texts of both fields after every step; the live region says what a
screen reader hears; the page served once keeps converting with the server
stopped, from its service worker. A few thousand random texts, put into a
field as a paste puts them, give what the command line prints for them
(mmmil --mm/--mil with the same separator), so that the page and the desktop
cannot drift apart.

Usage: test_page.py SITE_DIR MMMIL_PROGRAM [TEST_NAME]...
"""
import functools
import http.server
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

SITE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 2 else ''
MMMIL = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ''
# How long a condition may take to come true; a wait never sleeps longer
# than it takes the condition to come true.
DEADLINE = 10
ELLIPSIS = '\u2026'


class Server:
    """A static HTTP server of the site on a free port of 127.0.0.1."""

    def __init__(self):
        handler = functools.partial(Quiet, directory=SITE)
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.port = self.httpd.server_address[1]
        self.url = 'http://127.0.0.1:%d/' % self.port
        self.thread = threading.Thread(target=self.httpd.serve_forever)
        self.thread.start()

    def stop(self):
        if self.thread is None:
            return
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()
        self.thread = None


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Browser:
    """Headless chromium with a fresh profile and the given language."""

    def __init__(self, language):
        self.profile = tempfile.mkdtemp(prefix='mmmil-web-')
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which('chromium')
        flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update',
                 '--disable-sync', '--user-data-dir=' + self.profile, '--lang=' + language,
                 '--window-size=800,600']
        # Chromium's sandbox refuses to run as root.
        if os.geteuid() == 0:
            flags.append('--no-sandbox')
        for flag in flags:
            options.add_argument(flag)
        # Headless chromium takes navigator.languages from the profile.
        options.add_experimental_option('prefs', {'intl.accept_languages': language})
        service = Service(shutil.which('chromedriver'))
        self.driver = webdriver.Chrome(service=service, options=options)

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, url):
        self.driver.get(url)
        self.wait_for('the page to start',
                      lambda: self.js("return performance.getEntriesByName('mmmil-ready').length"))

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def wait_for(self, what, condition, seen=None):
        try:
            return WebDriverWait(self.driver, DEADLINE, poll_frequency=0.02).until(
                lambda driver: condition())
        except TimeoutException:
            raise AssertionError('no %s within %d s%s' % (
                what, DEADLINE, ', but %r' % (seen(),) if seen else '')) from None

    def texts(self):
        return tuple(self.js('return [Edit_mm.value, Edit_mil.value]'))

    def state(self):
        return tuple(self.js('return [Edit_mm.value, Edit_mil.value, document.activeElement.id]'))

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def shift_tab(self):
        ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(
            Keys.SHIFT).perform()

    def paste(self, text):
        """Pastes text over the whole text of the focused field."""
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys('a').key_up(
            Keys.CONTROL).perform()
        # The clipboard of headless chromium, written by the page's origin.
        origin = self.driver.current_url.split('/', 3)
        self.driver.execute_cdp_cmd('Browser.grantPermissions', {
            'origin': origin[0] + '//' + origin[2],
            'permissions': ['clipboardReadWrite', 'clipboardSanitizedWrite']})
        written = self.driver.execute_async_script(
            'const done = arguments[1];'
            'navigator.clipboard.writeText(arguments[0]).then(() => done(true), () => done(false))',
            text)
        assert written, 'the clipboard cannot be written'
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys('v').key_up(
            Keys.CONTROL).perform()

    def click(self, field):
        ActionChains(self.driver).click(self.driver.find_element('id', field)).perform()


def separated(text, separator):
    return text.replace('.', separator)


# The key sequences. Each step is an action and the texts of Edit_mm and
# Edit_mil after it, the field with the focus, and what the live region says
# then (None: not looked at). Texts are written with "."; under de-DE every
# "." reads ",".
TYPE, TAB, SHIFT_TAB, BACKSPACE, ENTER, END, PASTE, CLICK, UNDO = (
    'type', 'tab', 'shift+tab', 'backspace', 'enter', 'end', 'paste', 'click', 'ctrl+z')
MM, MIL = 'Edit_mm', 'Edit_mil'
SEQUENCES = [
    ('typing replaces the selected seed, each change converts', [
        ((TYPE, '5'), '5', '196.85', MM, '196.85 mil'),
        ((TYPE, ','), '5.', '196.85', MM, None),
        ((TYPE, '5'), '5.5', '216.54', MM, '216.54 mil'),
        ((BACKSPACE,), '5.', '196.85', MM, '196.85 mil'),
        ((TYPE, '.'), '5..', 'mm hiba!', MM, 'mm hiba!'),
        ((BACKSPACE,), '5.', '196.85', MM, '196.85 mil'),
        ((BACKSPACE,), '5', '196.85', MM, None),
        ((BACKSPACE,), '', 'mm hiba!', MM, 'mm hiba!'),
        ((TYPE, '1e7'), '1e7', '393700787.40', MM, '393700787.40 mil'),
        ((ENTER,), '1e7', '393700787.40', MM, None),
    ]),
    ('entering a field makes it the source and derives the other', [
        ((TYPE, 'x'), 'x', 'mm hiba!', MM, 'mm hiba!'),
        ((TAB,), 'mil hiba!', 'mm hiba!', MIL, 'mil hiba!'),
        ((TYPE, '100'), '2.54', '100', MIL, '2.54 mm'),
        ((SHIFT_TAB,), '2.54', '100.00', MM, '100.00 mil'),
        ((SHIFT_TAB,), '2.54', '100.00', MIL, None),
        ((TYPE, '-1'), '-.03', '-1', MIL, '-.03 mm'),
        ((TAB,), '-.03', '-1.18', MM, '-1.18 mil'),
        ((CLICK, MIL), '-.03', '-1.18', MIL, None),
        ((END,), '-.03', '-1.18', MIL, None),
        ((TYPE, '9'), '-.03', '-1.189', MIL, None),
    ]),
    ('undo brings back what a conversion replaced, never the opening text', [
        ((TAB,), '2.54', '100.00', MIL, None),
        ((UNDO,), '2.54', '100.00', MIL, None),
        ((TYPE, '7'), '.18', '7', MIL, '.18 mm'),
        ((SHIFT_TAB,), '.18', '7.09', MM, '7.09 mil'),
        ((TYPE, '5'), '5', '196.85', MM, '196.85 mil'),
        ((TAB,), '5.00', '196.85', MIL, '5.00 mm'),
        ((UNDO,), '.18', '7.09', MIL, '.18 mm'),
        # The field's own undo takes the brought-back text away again.
        ((UNDO,), '5.00', '196.85', MIL, '5.00 mm'),
        ((SHIFT_TAB,), '5.00', '196.85', MM, None),
        ((UNDO,), '.18', '7.09', MM, '7.09 mil'),
    ]),
    ('a paste is taken as it is, through no key', [
        ((PASTE, '1,5'), '1,5', None, MM, None),
        ((PASTE, '1.5'), '1.5', None, MM, None),
        ((PASTE, ' 2.54 '), ' 2.54 ', '100.00', MM, None),
        ((PASTE, 'abc'), 'abc', 'mm hiba!', MM, 'mm hiba!'),
    ]),
]
# What the pastes of "1,5" and "1.5" give under each separator.
PASTED = {'.': {'1,5': 'mm hiba!', '1.5': '59.06'}, ',': {'1,5': '59,06', '1.5': 'mm hiba!'}}


class Page(unittest.TestCase):
    language = 'en-US'
    separator = '.'

    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.browser = Browser(cls.language)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.stop()

    def setUp(self):
        self.browser.open(self.server.url)

    def test_opens_with_the_seed_selected(self):
        b = self.browser
        sep = self.separator
        self.assertEqual(b.state(), ('2' + sep + '54', '100' + sep + '00', MM))
        self.assertEqual(b.js('return [Edit_mm.selectionStart, Edit_mm.selectionEnd]'), [0, 4])
        # The labels name the fields.
        self.assertEqual(b.js('return [Edit_mm.labels[0].id, Edit_mil.labels[0].id,'
                              'Label1.textContent, Label2.textContent]'),
                         ['Label1', 'Label2', 'mm', 'mil'])

    def test_key_sequences(self):
        b = self.browser
        sep = self.separator
        for name, steps in SEQUENCES:
            with self.subTest(name):
                b.open(self.server.url)
                for action, mm, mil, focus, said in steps:
                    kind, argument = action[0], action[1] if len(action) > 1 else None
                    if kind == PASTE:
                        # "1,5" and "1.5" are pasted as they are under both
                        # separators; the others are written with ".".
                        if argument in PASTED[sep]:
                            mil = PASTED[sep][argument]
                        else:
                            argument = separated(argument, sep)
                        mm = argument
                    expected = (separated(mm, sep) if kind != PASTE else mm,
                                separated(mil, sep), focus)
                    self.step(kind, argument)
                    b.wait_for('%s after %r' % (expected, action), lambda: b.state() == expected,
                               b.state)
                    if said is not None:
                        self.assertEqual(b.js('return Announcement.textContent'),
                                         separated(said, sep), action)

    def step(self, kind, argument):
        b = self.browser
        if kind == TYPE:
            b.keys(argument)
        elif kind == PASTE:
            b.paste(argument)
        elif kind == CLICK:
            b.click(argument)
        elif kind == SHIFT_TAB:
            b.shift_tab()
        elif kind == UNDO:
            ActionChains(b.driver).key_down(Keys.CONTROL).send_keys('z').key_up(
                Keys.CONTROL).perform()
        else:
            b.keys({TAB: Keys.TAB, BACKSPACE: Keys.BACKSPACE, ENTER: Keys.ENTER,
                    END: Keys.END}[kind])
        # After Tab and Shift+Tab the new field's text is wholly selected,
        # after a click nothing is.
        if kind in (TAB, SHIFT_TAB, CLICK):
            length, start, end = b.js('const f = document.activeElement;'
                                      'return [f.value.length, f.selectionStart, f.selectionEnd]')
            self.assertEqual(end - start, 0 if kind == CLICK else length, kind)

    def test_wide_texts_shrink_then_are_cut(self):
        b = self.browser
        b.keys('1e7')
        sep = self.separator
        b.wait_for('the result of 1e7', lambda: b.texts()[1] == '393700787' + sep + '40')
        size, scroll, client, title = b.js(
            'return [parseFloat(Edit_mil.style.fontSize), Edit_mil.scrollWidth,'
            'Edit_mil.clientWidth, Edit_mil.title]')
        # Smaller than the stored 64 pixels, no smaller than a third of them,
        # and the whole text in sight.
        self.assertLess(size, 64)
        self.assertGreaterEqual(size, 21)
        self.assertLessEqual(scroll, client)
        self.assertEqual(title, '')
        # And no smaller than it needs to be: two pixels larger, the
        # browser's own layout of the field overflows.
        self.assertGreater(b.js('Edit_mil.style.fontSize = arguments[0] + "px";'
                                'const width = Edit_mil.scrollWidth;'
                                'Edit_mil.style.fontSize = arguments[1] + "px";'
                                'return width', size + 2, size), client)
        # A paste of 100,000 digits over the selected seed: drawn at a third
        # of the size, cut, and shown in the title up to 300 characters.
        b.open(self.server.url)
        long_text = ''.join(random.Random(5).choice('0123456789') for _ in range(100000))
        b.paste(long_text)
        b.wait_for('the long paste', lambda: b.js('return Edit_mm.value.length') == 100000)
        self.assertEqual(b.texts(), (long_text, 'mm hiba!'))
        self.assertEqual(b.js('return [parseFloat(Edit_mm.style.fontSize),'
                              'Edit_mm.classList.contains("cut"), Edit_mm.title]'),
                         [21, True, long_text[:300] + ELLIPSIS + ' (100000 characters)'])
        # An ellipsis over each edge where the text goes on out of sight:
        # with the caret at the end, the left one; at the start, the right.
        marks = 'return [...document.querySelectorAll(".mark")].slice(0, 2).map(m => !m.hidden)'
        b.wait_for('the left ellipsis alone', lambda: b.js(marks) == [True, False],
                   lambda: b.js(marks))
        b.keys(Keys.HOME)
        b.wait_for('the right ellipsis alone', lambda: b.js(marks) == [False, True],
                   lambda: b.js(marks))
        # A short text again takes the stored size and drops the title and
        # the ellipses.
        b.js('Edit_mm.select()')
        b.keys('7')
        b.wait_for('the short text', lambda: b.texts() == ('7', '275' + sep + '59'))
        self.assertEqual(b.js('return [Edit_mm.style.fontSize, Edit_mm.title]'), ['64px', ''])
        b.wait_for('no ellipsis', lambda: b.js(marks) == [False, False], lambda: b.js(marks))

    def test_same_results_as_the_command_line(self):
        b = self.browser
        texts = random_texts(random.Random(28 + ord(self.separator)), 2000, self.separator)
        for option, source, target in (('--mm', MM, MIL), ('--mil', MIL, MM)):
            with self.subTest(option):
                b.js('document.getElementById(arguments[0]).focus()', source)
                self.assertEqual(b.js('return document.activeElement.id'), source)
                page = b.js(
                    'const [texts, source, target] = arguments;'
                    'const from = document.getElementById(source);'
                    'const to = document.getElementById(target);'
                    'return texts.map(text => {'
                    '  from.value = text; from.dispatchEvent(new Event("input"));'
                    '  return to.value; });', texts, source, target)
                run = subprocess.run([MMMIL, option, '--separator=' + self.separator],
                                     input='\n'.join(texts).encode() + b'\n',
                                     stdout=subprocess.PIPE, check=False)
                self.assertIn(run.returncode, (0, 1))
                desktop = run.stdout.decode().split('\n')[:-1]
                self.assertEqual(len(desktop), len(texts))
                differing = [(t, p, d) for t, p, d in zip(texts, page, desktop) if p != d]
                self.assertEqual(differing[:5], [], '%d of %d differ' % (len(differing), len(texts)))
                # Most of them are numbers, so the digits are compared.
                self.assertGreater(sum(not text.endswith('hiba!') for text in page), len(texts) // 2)


class GermanPage(Page):
    language = 'de-DE'
    separator = ','


class Offline(unittest.TestCase):
    """The page served once keeps working with the server stopped, and a
    new version on the server replaces the kept one."""

    def test_served_once_then_offline(self):
        global SITE
        site = SITE
        served = tempfile.mkdtemp(prefix='mmmil-web-site-')
        shutil.copytree(site, served, dirs_exist_ok=True)
        SITE = served
        server = Server()
        browser = Browser('en-US')
        b = browser
        try:
            b.open(server.url)
            # Everything the page loaded came from its folder; it keeps no
            # cookie and nothing in the page's storage.
            names = b.js('return performance.getEntriesByType("resource").map(e => e.name)')
            self.assertTrue(names)
            self.assertEqual([n for n in names if not n.startswith(server.url)], [])
            self.assertEqual(b.js('return [document.cookie, localStorage.length]'), ['', 0])
            b.wait_for('the service worker to control the page',
                       lambda: b.js('return navigator.serviceWorker.controller !== null'))
            # A new version: its worker keeps the new files in a cache of its
            # own, drops the old one, and the next load shows the new page.
            replace_in(os.path.join(served, 'sw.js'), "'mmmil ", "'mmmil next-")
            replace_in(os.path.join(served, 'index.html'), '<html lang="en">',
                       '<html lang="en" data-next="">')
            b.driver.refresh()
            b.wait_for('the new version\'s cache alone', lambda: b.driver.execute_async_script(
                'caches.keys().then(arguments[0])') == ['mmmil next-' + version_of(site) + ' ' +
                                                        server.url])
            b.open(server.url)
            self.assertTrue(b.js('return "next" in document.documentElement.dataset'))
            server.stop()
            with self.assertRaises(OSError):
                socket.create_connection(('127.0.0.1', server.port), timeout=DEADLINE).close()
            b.driver.refresh()
            b.wait_for('the page from the cache',
                       lambda: b.js("return performance.getEntriesByName('mmmil-ready').length"))
            self.assertTrue(b.js('return "next" in document.documentElement.dataset'))
            b.keys('5')
            b.wait_for('the conversion offline', lambda: b.texts() == ('5', '196.85'))
        finally:
            browser.quit()
            server.stop()
            SITE = site
            shutil.rmtree(served, ignore_errors=True)


def replace_in(path, old, new):
    with open(path, encoding='utf-8') as file:
        text = file.read()
    assert old in text, '%s lacks %r' % (path, old)
    with open(path, 'w', encoding='utf-8') as file:
        file.write(text.replace(old, new, 1))


def version_of(site):
    """The version that the site's service worker names its cache after."""
    with open(os.path.join(site, 'sw.js'), encoding='utf-8') as file:
        return file.read().split("'mmmil ", 1)[1].split(' ', 1)[0]


class FromFolder(unittest.TestCase):
    """The page opened straight from its folder, without a server."""

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser('en-US')
        cls.url = 'file://' + os.path.join(SITE, 'index.html')

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def test_file_url(self):
        b = self.browser
        b.open(self.url)
        self.assertEqual(b.state(), ('2.54', '100.00', MM))
        b.keys('5')
        b.wait_for('the conversion', lambda: b.texts() == ('5', '196.85'))
        self.assertEqual(b.js('return [Announcement.textContent, document.activeElement.id]'),
                         ['196.85 mil', MM])
        names = b.js('return performance.getEntriesByType("resource").map(e => e.name)')
        folder = 'file://' + SITE + '/'
        self.assertEqual([n for n in names if not n.startswith(folder)], [])

    def test_escape_closes_a_page_that_may_be_closed(self):
        # A window that a script opened is one that the browser lets the
        # page close, as it does an installed app's window.
        b = self.browser
        b.open(self.url)
        first = b.driver.current_window_handle
        b.js('window.open(arguments[0], "second")', self.url)
        b.wait_for('the second window', lambda: len(b.driver.window_handles) == 2)
        second = [h for h in b.driver.window_handles if h != first][0]
        b.driver.switch_to.window(second)
        b.wait_for('the page to start',
                   lambda: b.js("return performance.getEntriesByName('mmmil-ready').length"))
        b.keys(Keys.ESCAPE)
        b.wait_for('the window to close', lambda: b.driver.window_handles == [first])
        b.driver.switch_to.window(first)


def random_texts(rng, count, separator):
    """Texts of numbers in many forms, with a few that are no number."""
    texts = []
    for _ in range(count):
        kind = rng.random()
        if kind < 0.6:
            integer = str(rng.randrange(10 ** rng.randrange(1, 20)))
            fraction = ''.join(rng.choice('0123456789') for _ in range(rng.randrange(0, 12)))
            text = rng.choice(['', '-', '+', ' ']) + integer
            if fraction or rng.random() < 0.2:
                text += separator + fraction
            if rng.random() < 0.3:
                text += rng.choice('eE') + rng.choice(['', '-', '+']) + str(rng.randrange(0, 40))
            if rng.random() < 0.1:
                text += ' '
        elif kind < 0.8:
            # Near the ties of the second decimal.
            text = str(rng.randrange(1000)) + separator + str(rng.randrange(100)).zfill(2) + '5'
        else:
            text = ''.join(rng.choice('0123456789.,eE+- x\u00e9') for _ in range(rng.randrange(0, 16)))
        texts.append(text)
    return texts


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
