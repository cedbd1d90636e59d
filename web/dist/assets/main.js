// Start page of the Kestu desktop host. Runs without the host bridge too
// (e.g. opened in a plain browser): then the window buttons are hidden.

const PRODUTO = { nome: 'Kestu', versao: '0.2.0' };

const raiz = document.documentElement;
raiz.dataset.modulo = 'ok';

// The host's bridge object, present only inside the desktop program.
const ponte = window.__KESTU__;

function mostrarIdentidade({ nome, versao }) {
  document.getElementById('nome-produto').textContent = nome;
  document.getElementById('numero-versao').textContent = versao;
  document.title = nome;
}

// Window actions by button id. Each takes the bridge object; a button whose
// action is missing here stays disabled.
const acoesJanela = {
  // minimizar: (ponte) => ...,
  // maximizar: (ponte) => ...,
  // fechar: (ponte) => ...,
};

function prepararBarraTitulo() {
  const botoes = document.querySelectorAll('#barra-titulo button');
  if (!ponte) {
    document.querySelector('#barra-titulo .botoes-janela').hidden = true;
    botoes.forEach((botao) => { botao.disabled = true; });
    return;
  }
  botoes.forEach((botao) => {
    const acao = acoesJanela[botao.id];
    botao.disabled = !acao;
    if (acao) botao.addEventListener('click', () => acao(ponte));
  });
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
testarWasm();
