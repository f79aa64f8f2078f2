export type SsoProvider = 'feishu' | 'dingtalk' | 'wecom';

interface ProviderInfo {
  alt: string;
  accent: string;
  src: string;
}

export const SSO_PROVIDERS: Record<SsoProvider, ProviderInfo> = {
  feishu: { alt: 'Feishu / Lark', accent: '#00D6B9', src: '/assets/sso-feishu.png' },
  dingtalk: { alt: 'DingTalk', accent: '#1677FF', src: '/assets/sso-dingtalk.png' },
  wecom: { alt: 'WeCom', accent: '#07C160', src: '/assets/sso-wecom.png' },
};

function ProviderLogo({ provider, size = 44 }: { provider: SsoProvider; size?: number }) {
  const info = SSO_PROVIDERS[provider];
  return (
    <img
      src={info.src}
      alt={info.alt}
      width={size}
      height={size}
      draggable={false}
      style={{ borderRadius: '50%', userSelect: 'none' }}
    />
  );
}

export function FeishuIcon(props: { size?: number }) {
  return <ProviderLogo provider="feishu" {...props} />;
}

export function DingtalkIcon(props: { size?: number }) {
  return <ProviderLogo provider="dingtalk" {...props} />;
}

export function WecomIcon(props: { size?: number }) {
  return <ProviderLogo provider="wecom" {...props} />;
}

export const PROVIDER_ICONS: Record<SsoProvider, (props: { size?: number }) => React.JSX.Element> = {
  feishu: FeishuIcon,
  dingtalk: DingtalkIcon,
  wecom: WecomIcon,
};
