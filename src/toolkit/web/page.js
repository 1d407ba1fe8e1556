// The page's part of the web backend (window.cc): it moves the inputs'
// events to the mmmil_* functions and does what they ask of the page. It
// decides nothing itself: which handler runs, what a key types, how large a
// text is drawn and what a screen reader hears come from the program.
Module.mmmilPage = (function () {
  'use strict';
  const form = document.getElementById('Form1');
  const fields = [document.getElementById('Edit_mm'), document.getElementById('Edit_mil')];
  const labels = [document.getElementById('Label1'), document.getElementById('Label2')];
  const announcement = document.getElementById('Announcement');
  const families = ['', ''];
  const canvas = document.createElement('canvas').getContext('2d');
  let formWidth = 0;
  let leftPress = false;
  let inserting = false;
  // An ellipsis over each edge of a cut text where it goes on out of sight,
  // as on the desktop; marks[i] holds field i's left and right one.
  const marks = fields.map(function () {
    return [0, 1].map(function () {
      const mark = document.createElement('span');
      mark.className = 'mark';
      mark.textContent = '\u2026';
      mark.hidden = true;
      mark.setAttribute('aria-hidden', 'true');
      form.appendChild(mark);
      return mark;
    });
  });

  function place(element, left, top) {
    element.style.left = left + 'px';
    element.style.top = top + 'px';
  }

  // A typed character as KeyPress's 8-bit key: ISO-8859-1, "?" beyond it.
  function keyOf(character) {
    const code = character.codePointAt(0);
    return code < 256 ? code : 63;
  }

  // Shows the marks of a cut text at the edges where the field has
  // scrolled it out of sight.
  function showMarks(index) {
    const field = fields[index];
    const cut = field.classList.contains('cut');
    const [left, right] = marks[index];
    left.hidden = !cut || field.scrollLeft <= 0;
    // The field keeps one pixel after the text for the caret.
    right.hidden = !cut || field.scrollLeft + field.clientWidth >= field.scrollWidth - 1;
    for (const mark of marks[index]) mark.style.fontSize = field.style.fontSize;
  }

  function attach(field, index) {
    for (const type of ['scroll', 'keyup', 'mouseup', 'focus', 'blur', 'select']) {
      field.addEventListener(type, function () {
        showMarks(index);
      });
    }
    field.addEventListener('mousedown', function (event) {
      leftPress = event.button === 0 && document.activeElement !== field;
    });
    field.addEventListener('focus', function () {
      const byLeftPress = leftPress;
      leftPress = false;
      _mmmil_focused(index, byLeftPress ? 1 : 0);
    });
    field.addEventListener('keydown', function (event) {
      // Tab and Shift+Tab go from either field to the other and no further.
      if (event.key === 'Tab' && !event.altKey && !event.ctrlKey) {
        event.preventDefault();
        fields[1 - index].focus();
        return;
      }
      if (event.isComposing) return;
      const withheld = _mmmil_key_down(event.keyCode) === 0;
      if (withheld) event.preventDefault();
      const undo = (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey &&
          event.key.toLowerCase() === 'z';
      if (!withheld && undo && _mmmil_undo(index)) {
        event.preventDefault();
        return;
      }
      // The control characters that these keys type.
      const control = {Backspace: 8, Enter: 13, Escape: 27}[event.key];
      if (control !== undefined && _mmmil_key_press(index, control) === 0) event.preventDefault();
    });
    field.addEventListener('beforeinput', function (event) {
      if (inserting || event.inputType !== 'insertText' || !event.data) return;
      let typed = '';
      for (const character of event.data) {
        const key = keyOf(character);
        const replaced = _mmmil_key_press(index, key);
        if (replaced !== 0) typed += replaced === key ? character : String.fromCharCode(replaced);
      }
      if (typed === event.data) return;
      event.preventDefault();
      if (typed === '') return;
      // As typed: one edit that the field's undo takes back.
      inserting = true;
      document.execCommand('insertText', false, typed);
      inserting = false;
    });
    field.addEventListener('input', function () {
      _mmmil_changed(index);
      // The field scrolls a new text to the caret once it is laid out.
      requestAnimationFrame(function () {
        showMarks(index);
      });
    });
  }

  fields.forEach(attach);
  // A press beside the fields leaves the focus where it is, as the window's
  // face and labels never take it.
  document.addEventListener('mousedown', function (event) {
    if (fields.indexOf(event.target) < 0) event.preventDefault();
  });
  window.addEventListener('languagechange', function () {
    _mmmil_regional_settings_changed();
  });
  // Over HTTP(S) the page is an app that works offline; from file:// the
  // browser reads neither a manifest nor a service worker.
  if (location.protocol !== 'file:') {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.appendChild(manifest);
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js');
  }

  return {
    describe: function (width, height, caption, background) {
      document.title = caption;
      form.style.width = width + 'px';
      formWidth = width;
      form.style.height = height + 'px';
      document.documentElement.style.background = background;
    },
    describeLabel: function (index, left, top, caption, family, size, color) {
      const label = labels[index];
      place(label, left, top);
      label.textContent = caption;
      label.style.font = size + 'px ' + family;
      label.style.color = color;
    },
    describeField: function (index, left, top, width, height, family, size, color, background) {
      const field = fields[index];
      place(field, left, top);
      field.style.width = width + 'px';
      field.style.height = height + 'px';
      field.style.font = size + 'px ' + family;
      field.style.color = color;
      field.style.background = background;
      families[index] = family;
      // The marks stand inside the field's border, in its font and colours.
      const border = parseFloat(getComputedStyle(field).borderLeftWidth);
      marks[index].forEach(function (mark, right) {
        mark.style.font = field.style.font;
        mark.style.color = color;
        mark.style.background = background;
        mark.style.top = top + border + 'px';
        mark.style.height = height - 2 * border + 'px';
        mark.style.lineHeight = height - 2 * border + 'px';
        mark.style[right ? 'right' : 'left'] = (right ? formWidth - left - width : left) + border +
            'px';
      });
    },
    text: function (index) {
      return fields[index].value;
    },
    setText: function (index, text) {
      const field = fields[index];
      field.value = text;
      field.setSelectionRange(0, 0);
      field.scrollLeft = 0;
    },
    // The text put in as the user's own edit of the focused field, which the
    // field's undo takes back.
    retype: function (index, text) {
      fields[index].select();
      inserting = true;
      if (text === '') {
        document.execCommand('delete');
      } else {
        document.execCommand('insertText', false, text);
      }
      inserting = false;
    },
    innerWidth: function (index) {
      return fields[index].clientWidth;
    },
    textWidth: function (index, size) {
      canvas.font = size + 'px ' + families[index];
      return Math.ceil(canvas.measureText(fields[index].value).width);
    },
    measure: function (family, size, text) {
      canvas.font = size + 'px ' + family;
      const metrics = canvas.measureText(text);
      return [Math.ceil(metrics.width),
              Math.ceil(metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent)];
    },
    showFit: function (index, size, title) {
      const field = fields[index];
      field.style.fontSize = size + 'px';
      field.classList.toggle('cut', title !== '');
      if (title !== '') {
        field.title = title;
      } else {
        field.removeAttribute('title');
      }
      showMarks(index);
    },
    selectAll: function (index) {
      fields[index].select();
    },
    announce: function (said) {
      announcement.textContent = said;
    },
    show: function (index) {
      form.hidden = false;
      fields[index].focus();
      performance.mark('mmmil-ready');
    },
    close: function () {
      window.close();
    },
    alert: function (text) {
      window.alert(text);
    },
  };
})();
