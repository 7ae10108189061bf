// The page around the game: lays the canvas out as the game's portrait surface inside
// the window, brings the stored progress back from IndexedDB before the game starts
// and writes it back as it changes, logs every message the game sends its host, and
// opens the game's links only after a question for grown-ups.
(function () {
  'use strict';

  // Link addresses are settings of this page: ?moreGames=URL&privacy=URL override them.
  const params = new URLSearchParams(location.search);
  const LINKS = {
    calMoreGame: params.get('moreGames') || 'https://molarix.example/more-games',
    calPrivatePolicy: params.get('privacy') || 'https://molarix.example/privacy',
  };
  const DATA_DIR = '/data';
  const canvas = document.getElementById('canvas');

  // The surface: the window itself when it is portrait and at most 3:4 wide; otherwise
  // the largest 3:4 rectangle in it, centred with plain bars.
  // Once the game runs its surface keeps its shape: a resized window fits it whole.
  let surfaceAspect = 0;
  function surfaceBox() {
    const w = window.innerWidth, h = window.innerHeight;
    if (surfaceAspect > 0) {
      const width = Math.min(w, Math.floor(h * surfaceAspect));
      const height = Math.floor(width / surfaceAspect);
      return { left: Math.floor((w - width) / 2), top: Math.floor((h - height) / 2), width, height };
    }
    const width = Math.min(w, Math.floor(h * 3 / 4));
    return { left: Math.floor((w - width) / 2), top: 0, width, height: h };
  }
  function layout() {
    const box = surfaceBox();
    Object.assign(canvas.style, { left: box.left + 'px', top: box.top + 'px',
      width: box.width + 'px', height: box.height + 'px' });
    return box;
  }

  const messages = [];
  window.molarixMessages = messages;
  window.molarixHostMessage = function (json) {
    let message;
    try { message = JSON.parse(json); } catch (e) { console.warn('[host] unreadable', json); return; }
    messages.push(message);
    console.log('[host]', json);
    const name = message.calling_method_name;
    const params = message.calling_method_params || {};
    if (name in LINKS) openBehindGate(LINKS[name]);
    else if (name === 'openCrossPromoteApp') openBehindGate(params.appURL);
  };

  // ---- the parental gate ----
  // A three-digit number written in words, typed on a number pad: a young child can
  // neither read it nor guess it. The answer is checked once three digits are in; a
  // wrong one closes the gate, and after a second one in a row the gate stays locked
  // for 30 s, doubling up to 8 minutes, so that random taps never get through.
  const ONES = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine',
    'ten', 'eleven', 'twelve', 'thirteen', 'fourteen', 'fifteen', 'sixteen', 'seventeen',
    'eighteen', 'nineteen'];
  const TENS = ['', '', 'twenty', 'thirty', 'forty', 'fifty', 'sixty', 'seventy', 'eighty', 'ninety'];
  const FREE_MISTAKES = 1, FIRST_LOCK_MS = 30000, LONGEST_LOCK_MS = 480000;
  function inWords(n) {
    const hundreds = Math.floor(n / 100), rest = n % 100;
    const tail = rest === 0 ? '' : rest < 20 ? ONES[rest]
      : TENS[Math.floor(rest / 10)] + (rest % 10 ? '-' + ONES[rest % 10] : '');
    return ONES[hundreds] + ' hundred' + (tail ? ' and ' + tail : '');
  }
  const gate = document.getElementById('gate');
  const questionView = document.getElementById('gate-question');
  const answerView = document.getElementById('gate-answer');
  const pad = document.getElementById('gate-pad');
  let pending = null, mistakes = 0, lockedUntil = 0;

  function safeAddress(address) {
    try {
      const url = new URL(address);
      return (url.protocol === 'http:' || url.protocol === 'https:') ? url.href : null;
    } catch (e) { return null; }
  }
  function randomInt(lo, hi) {
    const v = new Uint32Array(1);
    crypto.getRandomValues(v);
    return lo + (v[0] % (hi - lo + 1));
  }
  function openBehindGate(address) {
    const url = safeAddress(address || '');
    if (!url) { console.warn('[host] refused a link that is not http(s):', address); return; }
    if (pending) return;  // one question at a time
    const locked = Date.now() < lockedUntil;
    const answer = randomInt(100, 999);
    pending = { url, answer: String(answer), typed: '', locked };
    questionView.textContent = locked
      ? 'Please ask a grown-up. Try again in ' + Math.ceil((lockedUntil - Date.now()) / 1000) + ' s.'
      : 'Type the number ' + inWords(answer) + '.';
    answerView.textContent = '';
    pad.hidden = locked;
    gate.hidden = false;
    Module._molarix_web_pause(1);
  }
  function closeGate(url) {
    pending = null;
    gate.hidden = true;
    Module._molarix_web_pause(0);
    if (url) window.open(url, '_blank', 'noopener');
  }
  function typeDigit(digit) {
    if (!pending || pending.locked) return;
    pending.typed += digit;
    answerView.textContent = pending.typed;
    if (pending.typed.length < pending.answer.length) return;
    if (pending.typed === pending.answer) {
      mistakes = 0;
      closeGate(pending.url);
      return;
    }
    if (++mistakes > FREE_MISTAKES) {
      lockedUntil = Date.now() + Math.min(LONGEST_LOCK_MS, FIRST_LOCK_MS * 2 ** (mistakes - FREE_MISTAKES - 1));
    }
    closeGate(null);
  }
  [1, 2, 3, 4, 5, 6, 7, 8, 9, 0].forEach((digit) => {
    const key = document.createElement('button');
    key.type = 'button';
    key.textContent = String(digit);
    key.addEventListener('click', () => typeDigit(String(digit)));
    pad.appendChild(key);
  });
  document.getElementById('gate-back').addEventListener('click', () => { if (pending) closeGate(null); });
  window.addEventListener('keydown', (e) => {
    if (!pending) return;
    e.stopImmediatePropagation();
    if (e.key === 'Escape') closeGate(null);
    else if (/^[0-9]$/.test(e.key)) typeDigit(e.key);
  }, true);

  // ---- the stored progress, kept in IndexedDB ----
  let syncing = false, again = false;
  function persist() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn('[store] cannot keep the progress:', err);
      if (again) { again = false; persist(); }
    });
  }

  window.Module = {
    canvas,
    molarixPromoServer: params.get('promoServer') || '',
    molarixPersist: persist,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    molarixReady() {
      FS.mkdir(DATA_DIR);
      FS.mount(IDBFS, {}, DATA_DIR);
      FS.syncfs(true, (err) => {
        if (err) console.warn('[store] no stored progress:', err);
        const box = layout();
        const ratio = window.devicePixelRatio || 1;
        canvas.width = Math.round(box.width * ratio);
        canvas.height = Math.round(box.height * ratio);
        surfaceAspect = canvas.width / canvas.height;
        document.getElementById('loading').remove();
        Module._molarix_web_start(canvas.width, canvas.height, params.has('stepped') ? 1 : 0,
          Number(params.get('seed')) || 0);
        // The store writes through at once; the copy in IndexedDB follows every second
        // and whenever the page is hidden or closed.
        setInterval(persist, 1000);
        window.addEventListener('pagehide', persist);
      });
    },
  };
  window.addEventListener('resize', layout);
  layout();

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('[host] no offline copy:', e));
  }
})();
