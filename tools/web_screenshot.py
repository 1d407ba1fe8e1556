#!/usr/bin/python3
"""Takes the picture of the page in docs/: the page for web browsers opened
from its folder in headless Chromium, after typing 5 millimetres, the area
of the window's client area.

Usage: tools/web_screenshot.py SITE_DIR OUTPUT_PNG
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import test_page  # noqa: E402  the browser of the page's tests


def main():
    site, output = os.path.abspath(sys.argv[1]), sys.argv[2]
    browser = test_page.Browser('en-US')
    try:
        browser.open('file://' + os.path.join(site, 'index.html'))
        browser.keys('5')
        browser.wait_for('the conversion', lambda: browser.texts() == ('5', '196.85'))
        browser.driver.find_element('id', 'Form1').screenshot(output)
    finally:
        browser.quit()


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main()
