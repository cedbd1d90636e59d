// Start page of the Kestu desktop host. Runs without the host bridge too
// (e.g. opened in a plain browser): then the window buttons are hidden.

const PRODUTO = { nome: 'Kestu', versao: '0.2.0' };

// The user's close-to-tray choice: "off" turns it off, anything else (or
// nothing) leaves it on, as the host starts.
const CHAVE_FECHAR_NA_BANDEJA = 'kd.closeToTray';

const raiz = document.documentElement;
raiz.dataset.modulo = 'ok';

// The host's bridge object, present only inside the desktop program.
const ponte = window.__KESTU__;

function mostrarIdentidade({ nome, versao }) {
  document.getElementById('nome-produto').textContent = nome;
  document.getElementById('numero-versao').textContent = versao;
  document.title = nome;
}

function mostrarPlataforma(plataforma) {
  const paragrafo = document.getElementById('plataforma');
  document.getElementById('nome-plataforma').textContent = plataforma;
  paragrafo.hidden = false;
}

// Local storage may be unavailable (private modes, policies): then the choice
// is the default.
function fecharNaBandeja() {
  try {
    return window.localStorage.getItem(CHAVE_FECHAR_NA_BANDEJA) !== 'off';
  } catch {
    return true;
  }
}

// Each call of the window group may fail (the host refuses, the window is
// gone); the title bar keeps working and reports it on the console.
function chamar(acao, descricao) {
  return Promise.resolve()
    .then(acao)
    .catch((erro) => {
      console.warn(`Falha ao ${descricao}:`, erro);
      return null;
    });
}

const ROTULOS_MAXIMIZAR = {
  false: { icone: '\u25A1', rotulo: 'Maximizar janela', dica: 'Maximizar' },
  true: { icone: '\u2750', rotulo: 'Restaurar janela', dica: 'Restaurar' },
};

async function atualizarBotaoMaximizar() {
  const maximizada = await chamar(() => ponte.window.isMaximized(), 'consultar a janela');
  if (typeof maximizada !== 'boolean') return;
  const botao = document.getElementById('maximizar');
  const { icone, rotulo, dica } = ROTULOS_MAXIMIZAR[maximizada];
  botao.textContent = icone;
  botao.setAttribute('aria-label', rotulo);
  botao.title = dica;
  raiz.dataset.maximizada = String(maximizada);
}

async function alternarMaximizar() {
  await chamar(() => ponte.window.toggleMaximize(), 'maximizar a janela');
  await atualizarBotaoMaximizar();
}

// Window actions by button id.
const acoesJanela = {
  minimizar: () => chamar(() => ponte.window.minimize(), 'minimizar a janela'),
  maximizar: alternarMaximizar,
  fechar: () => chamar(() => ponte.window.close(), 'fechar a janela'),
};

// Pointer travel, in pixels, after which a press on the drag area becomes a
// drag of the window.
const LIMIAR_ARRASTO = 4;

// The window manager's move takes the pointer from the page. Started on the
// press itself, it would swallow the second press of a double-click (and, on a
// quick click, stay armed after the release); so it starts only once the
// pointer moves with the button held, and a click or double-click without
// motion stays with the page.
function prepararAreaArrastar(area) {
  let inicio = null;
  area.addEventListener('mousedown', (evento) => {
    if (evento.button !== 0 || evento.target.closest('button')) return;
    evento.preventDefault();
    inicio = { x: evento.screenX, y: evento.screenY };
  });
  window.addEventListener('mousemove', (evento) => {
    if (!inicio) return;
    if ((evento.buttons & 1) === 0) {
      inicio = null;
      return;
    }
    const distancia = Math.hypot(evento.screenX - inicio.x, evento.screenY - inicio.y);
    if (distancia < LIMIAR_ARRASTO) return;
    inicio = null;
    chamar(() => ponte.window.startDragging(), 'arrastar a janela');
  });
  window.addEventListener('mouseup', () => { inicio = null; });
  area.addEventListener('dblclick', (evento) => {
    if (evento.button !== 0 || evento.target.closest('button')) return;
    alternarMaximizar();
  });
}

function prepararBarraTitulo() {
  const barra = document.getElementById('barra-titulo');
  const botoes = barra.querySelectorAll('button');
  if (!ponte) {
    barra.querySelector('.botoes-janela').hidden = true;
    botoes.forEach((botao) => { botao.disabled = true; });
    return;
  }
  botoes.forEach((botao) => {
    const acao = acoesJanela[botao.id];
    botao.disabled = !acao;
    if (acao) botao.addEventListener('click', () => acao());
  });
  barra.querySelectorAll('[data-area-arrastar]').forEach(prepararAreaArrastar);
  // The window manager may maximise or restore the window by itself; a
  // resize by hand fires many events, one query per frame is enough.
  let consultaPendente = false;
  window.addEventListener('resize', () => {
    if (consultaPendente) return;
    consultaPendente = true;
    requestAnimationFrame(() => {
      consultaPendente = false;
      atualizarBotaoMaximizar();
    });
  });
  atualizarBotaoMaximizar();
}

async function lerIdentidadeDaPonte() {
  try {
    const [nome, versao] = await Promise.all([ponte.app.getName(), ponte.app.getVersion()]);
    mostrarIdentidade({ nome, versao });
  } catch (erro) {
    console.warn('Falha ao ler o nome e a versão do aplicativo:', erro);
  }
  try {
    mostrarPlataforma(await ponte.core.invoke('app_platform'));
  } catch (erro) {
    console.warn('Falha ao ler a plataforma:', erro);
  }
}

function enviarFecharNaBandeja() {
  ponte.core.invoke('set_close_to_tray', { on: fecharNaBandeja() }).catch(() => {});
}

// Proves that WebAssembly compiles from a streamed response of our scheme.
async function testarWasm() {
  try {
    const { instance } = await WebAssembly.instantiateStreaming(fetch('/assets/probe.wasm'));
    raiz.dataset.wasm = instance.exports.add(2, 3) === 5 ? 'ok' : 'falhou';
  } catch (erro) {
    raiz.dataset.wasm = 'falhou';
    console.warn('WebAssembly indisponível:', erro);
  }
}

mostrarIdentidade(PRODUTO);
prepararBarraTitulo();
if (ponte) {
  enviarFecharNaBandeja();
  lerIdentidadeDaPonte();
}
testarWasm();
