import { Card, CardBody, Chip } from '@heroui/react';
import { CodeText, EmptyCard, UserText, codeProps } from '../../../frame/kit';
import { formatCount, statusColor, statusLabel } from '../../../frame/format';
import { adFormatLabel, authTypeLabel } from '../networks/labels';
import type { NetworkRecord } from '../networks/networkModel';
import { accountName, MAX_LISTED_ACCOUNTS, STEP_COLORS, STEP_LABELS, type AccountRecord, type OnboardingStep } from './accountsModel';

/** The four onboarding steps from choosing a network to receiving revenue. */
export function OnboardingTrack({ steps }: { steps: readonly OnboardingStep[] }) {
  return (
    <ol aria-label="接入步骤" className="grid grid-cols-1 gap-3 md:grid-cols-4">
      {steps.map((step) => (
        <li key={step.id} data-onboarding-step={step.id} data-status={step.status} className="flex flex-col gap-1 rounded-medium border border-divider p-3">
          <span className="text-small text-default-500">{step.label}</span>
          {/* primary text on a light primary tint is too faint to read; the current step is filled */}
          <Chip size="sm" variant={step.status === 'current' ? 'solid' : 'flat'} color={STEP_COLORS[step.status]}>
            {STEP_LABELS[step.status]}
          </Chip>
        </li>
      ))}
    </ol>
  );
}

/** The first linked accounts, each with its network, owner and state. */
export function AccountList({ accounts }: { accounts: readonly AccountRecord[] }) {
  if (accounts.length === 0) return <EmptyCard label="暂无授权账户" />;
  return (
    <ul aria-label="授权账户列表" className="flex flex-col gap-2">
      {accounts.slice(0, MAX_LISTED_ACCOUNTS).map((account) => (
        <li key={account.id} className="flex items-center justify-between gap-3 rounded-medium border border-divider px-3 py-2">
          <div className="flex min-w-0 flex-col">
            <span className="truncate font-medium text-foreground" {...codeProps}>
              {accountName(account)}
            </span>
            <span className="truncate text-tiny text-default-500">
              <span {...codeProps}>{account.network}</span>
              {' · '}
              {account.enterpriseName ? (
                <>
                  <UserText value={account.enterpriseName} /> <CodeText value={account.enterpriseId} />
                </>
              ) : (
                <CodeText value={account.enterpriseId} />
              )}
            </span>
          </div>
          <Chip size="sm" variant="flat" color={statusColor(account.status)}>
            {statusLabel(account.status)}
          </Chip>
        </li>
      ))}
    </ul>
  );
}

/** The networks again as cards: auth type, placements and how much they ask for. */
export function NetworkCards({ networks }: { networks: readonly NetworkRecord[] }) {
  if (networks.length === 0) return <EmptyCard label="暂无可接入广告源" />;
  return (
    <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
      {networks.map((network) => (
        <Card key={network.network} shadow="none" className="border border-divider">
          <CardBody className="flex flex-col gap-2 p-3">
            <div className="flex items-center justify-between gap-2">
              <span className="font-medium text-foreground" {...codeProps}>
                {network.network}
              </span>
              <Chip size="sm" variant="flat">
                {authTypeLabel(network.authType)}
              </Chip>
            </div>
            <span className="text-small text-default-600">
              {network.supportedPlacements.length > 0 ? network.supportedPlacements.map(adFormatLabel).join(' / ') : '暂无广告位'}
            </span>
            <span className="text-tiny text-default-500">{formatCount(network.credentialSchema.length)} 项授权信息</span>
          </CardBody>
        </Card>
      ))}
    </div>
  );
}
